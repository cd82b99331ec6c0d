// The window's side of the port choice and of the reading run that needs no
// unit: the progress bar and times a unit's signals and the ticks produce,
// and the refused starts.
#include "reading_fixture.h"

#include "core/adresses.h"
#include "device/ports.h"
#include "store/crud.h"
#include "support/environment_variable.h"
#include "ui/dialogs/reading_progress_dialog.h"
#include "ui/reading_screens.h"
#include "ui/dialogs/select_mzo_adress_dialog.h"
#include "ui/dialogs/select_port_dialog.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include "pseudo_terminal.h"
#endif

namespace {

using ReadingWindowSlotsTest = ReadingWindowTest;

// The window's progress dialog, created with the window and not shown here.
ReadingProgressDialog& progress_dialog_of(MainWindow& w)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto dialog = qobject_cast<ReadingProgressDialog*>(widget))
            if (&dialog->parent == static_cast<ReadingProgressParent*>(w.findChild<ReadingScreens*>()))
                return *dialog;
    throw std::logic_error("the window has no progress dialog");
}

// The unit's received count as its worker reports it: to the run's
// controller, the one that counts it.
void count_received(MainWindow& w, int events)
{
    w.findChild<ReadingRunController*>()->count_received(0, events);
}

// One unit's packets as the worker reports them: the received count, then
// the bar's recomputation.
void receive_packet(MainWindow& w, int events)
{
    count_received(w, events);
    w.set_progressbar_value(true);
}

// The rules of the clock, the estimate and the bar are the controller's
// (tests/app/test_reading_run_clock.cpp); here the progress dialog shows them.
TEST_F(ReadingWindowSlotsTest, ProgressDialogShowsTheUnitsTimesAndShare)
{
    MainWindow& w = make_reading_window();
    ReadingProgressDialog& dialog = progress_dialog_of(w);
    w.set_total_events_count(16);

    // Before the first packet the clock does not count: the dialog's texts stay.
    w.set_reading_progress_dialog_time();
    EXPECT_EQ(dialog.time_passed->text(), QStringLiteral("   00:00:00"));
    EXPECT_EQ(dialog.time_left->text(), QStringLiteral("00:00:00   "));
    EXPECT_EQ(dialog.progressbar->value(), -1);  // the bar's initial reset state

    receive_packet(w, 8);
    EXPECT_EQ(dialog.progressbar->value(), 50);
    w.set_reading_progress_dialog_time();
    EXPECT_EQ(dialog.time_passed->text(), QStringLiteral("   00:00:01"));
    EXPECT_EQ(dialog.time_left->text(), QStringLiteral("00:00:01"));

    receive_packet(w, 8);
    EXPECT_EQ(dialog.progressbar->value(), 100);
}

TEST_F(ReadingWindowSlotsTest, RefusedStartsChangeNothing)
{
    // Events from an earlier run, shown in the table.
    MainWindow& w = make_reading_window();
    const MainWindowUi& ui = w.widgets();
    insert_events(*store, {make_event(1, "2021.03.01 08:00:00", 3), make_event(2, "2021.03.01 08:00:01", 101)});
    w.cancel_filtering();
    w.set_rec_trans_data(8, 8);
    ASSERT_EQ(ui.table->model()->rowCount(), 2);
    ASSERT_EQ(ui.label_current_port->text(), QStringLiteral(": Не выбран"));

    struct Case {
        QString text;
        QString box;  // empty: the list reaches the run (which finds no port)
        QString logged;
    };
    const QString range = QStringLiteral("box Ошибка: Адрес МЗО-И должен быть в диапазоне от 1 до 40");
    const QString range_log = QStringLiteral("[WARNING] - Ошибка, адрес МЗО-И должен быть в диапазоне от 1 до 40");
    const Case cases[] = {
        {"0", range, range_log},
        {"41", range, range_log},
        {"39-41", range, range_log},
        {"1-1000", range, range_log},
        {"", "box Ошибка: Не указаны адреса МЗО-И для чтения",
         "[WARNING] - При старте чтения журнала передан пустой список адресов МЗО-И"},
        {"2, 1/3", "box Ошибка: «1/3» не является адресом МЗО-И. " + ADRESSES_HINT,
         "[WARNING] - Ошибка, текст «1/3» не является адресом МЗО-И"},
        {"1,3", {}, "[INFO] - Попытка чтения журнала нескольких МЗО-И. Адреса МЗО-И: [13]"},
        {"9 - 13", {}, "[INFO] - Попытка чтения журнала нескольких МЗО-И. Адреса МЗО-И: [9, 13]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        answerer.seen.clear();
        bool stayed_open = false;
        QString text_after;
        answerer.on_adresses = [&](SelectMZOAdressDialog& dialog) {
            type_adresses_and_apply(dialog, c.text);
            stayed_open = dialog.isVisible();
            text_after = dialog.adresses->text();
            dialog.btn_cancel->click();
        };
        ui.btn_start_reading->click();

        EXPECT_EQ(log_records().last(), c.box.isEmpty() ? "[WARNING] - Не выбран порт при старте чтения" : c.logged);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(log_records().contains(c.logged));
            EXPECT_EQ(answerer.seen, QStringList{"box Ошибка: Выберите порт"});
            EXPECT_FALSE(stayed_open);
        } else {
            EXPECT_EQ(answerer.seen, QStringList{c.box});
            EXPECT_TRUE(stayed_open);
            EXPECT_EQ(text_after, c.text);
        }
    }

    EXPECT_EQ(count_events(*store), 2);
    EXPECT_EQ(ui.table->model()->rowCount(), 2);
    EXPECT_EQ(ui.label_count_of_log_entries->text(), QStringLiteral("Количество записей: 2"));
    EXPECT_EQ(ui.label_trans_packets->text(), QStringLiteral("Передано:  8"));
    EXPECT_EQ(ui.label_rec_packets->text(), QStringLiteral("Получено:  8"));
    EXPECT_FALSE(w.jobs().clock_started());
}

#ifdef Q_OS_UNIX
TEST_F(ReadingWindowSlotsTest, PortChoiceWritesTheLabelAndEscLeavesNoPort)
{
    PseudoTerminal port;
    const EnvironmentVariable listed_port(EXTRA_PORTS_ENV, port.slave_path().toLocal8Bit());
    MainWindow& w = make_reading_window();
    const MainWindowUi& ui = w.widgets();

    answerer.on_port = [&](SelectPortDialog& dialog) {
        dialog.combobox_ports->setCurrentText(port.slave_path());
        dialog.btn_ok->click();
    };
    ui.btn_select_port->click();
    EXPECT_EQ(ui.label_current_port->text(), QStringLiteral(": ") + port.slave_path());
    EXPECT_EQ(log_records().last(), "[INFO] - Подключение к порту " + port.slave_path());

    // Esc after choosing a port in the list: no port, and the log says so.
    answerer.on_port = [&](SelectPortDialog& dialog) {
        dialog.combobox_ports->setCurrentText(port.slave_path());
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Escape);
    };
    ui.btn_select_port->click();
    EXPECT_EQ(ui.label_current_port->text(), QStringLiteral(": Не выбран"));
    EXPECT_EQ(log_records().last(), QStringLiteral("[INFO] - Подключение к порту Не выбран"));
}
#endif

}  // namespace
