// "Найти" in the address dialog, driven offscreen against simulated units on
// a pseudo-terminal at the real line rate: the field it fills and
// "Применить" reads, what it shows beneath, its cancel, and its refusals.
#include "dialog_fixture.h"
#include "fakes.h"

#include "app/line_scan.h"
#include "app/speed_search.h"
#include "core/exceptions.h"
#include "device/client.h"
#include "simulator.h"
#include "support/address_lists.h"
#include "support/linked_unit.h"
#include "ui/dialogs/select_mzo_adress_dialog.h"
#include "unit_log.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {

class AdressDialogScanTest : public DialogTest {
protected:
    AdressDialogScanTest()
    {
        sim.start();
        starter.port = sim.port_name();
        show_active(dialog);
    }

    static MzoSimulator::Options paced(const TempWorkdir& dir)
    {
        MzoSimulator::Options options = linked_unit_options(dir);
        options.pace = true;
        return options;
    }

    // Presses "Найти" and lets the scan run to its end. Each scan first waits
    // for the line as "Применить" does.
    void find()
    {
        const int line_waits = starter.line_waits;
        QTest::mouseClick(dialog.btn_find, Qt::LeftButton);
        EXPECT_EQ(starter.line_waits, line_waits + 1);
        EXPECT_TRUE(dialog.scan_progressbar->isVisible());
        EXPECT_FALSE(dialog.btn_apply->isEnabled());
        EXPECT_FALSE(dialog.btn_cancel->isEnabled());
        EXPECT_TRUE(dialog.adresses->isReadOnly());
        ASSERT_TRUE(QTest::qWaitFor([this] { return line_scan.is_idle(); }, 60000));
        EXPECT_FALSE(dialog.scan_progressbar->isVisible());
        EXPECT_TRUE(dialog.btn_apply->isEnabled());
        EXPECT_FALSE(dialog.adresses->isReadOnly());
    }

    MzoSimulator sim{paced(workdir)};
    RecordingStarter starter;
    LineScanController line_scan;
    SelectMZOAdressDialog dialog{starter, line_scan};
};

// The МЗО-И found go into the field in the dialog's list form; the user may
// still change it, and "Применить" reads what the field then holds.
TEST_F(AdressDialogScanTest, FindFillsTheFieldThatApplyThenReads)
{
    for (int adress : {1, 2, 3, 7})
        sim.add_unit(adress, generate_log(3, adress));
    sim.add_unit(9, generate_log(3, 9));
    sim.update_faults(9, [](UnitFaults& faults) {
        faults.wrong_type_reads = 1;
        faults.wrong_type_value = 12;
    });
    QStringList progress;
    QObject::connect(&line_scan, &LineScanController::asking, [&] {
        progress << QString::number(dialog.scan_progressbar->value()) + " " + dialog.scan_progressbar->text();
    });
    dialog.adresses->setText(QStringLiteral("5"));
    find();

    EXPECT_EQ(dialog.adresses->text(), QStringLiteral("1-3, 7"));
    EXPECT_TRUE(dialog.label_scan_found->isVisible());
    const QStringList lines = dialog.label_scan_found->text().split('\n');
    ASSERT_EQ(lines.size(), 3) << dialog.label_scan_found->text().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Найдены МЗО-И: 1-3, 7"));
    EXPECT_EQ(lines[1], QStringLiteral("Другие устройства: 9 (тип 12)"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Опрошено адресов: 40 за "))) << lines[2].toStdString();
    EXPECT_FALSE(dialog.btn_traffic->isVisible());
    // Each address shown as it is asked: the bar's text is set in the
    // dialog's own receiver, connected before this one.
    ASSERT_EQ(progress.size(), 40);
    EXPECT_EQ(progress.first(), QStringLiteral("1 Адрес 1: 1 из 40"));
    EXPECT_EQ(progress.last(), QStringLiteral("40 Адрес 40: 40 из 40"));
    EXPECT_EQ(sim.requests().size(), 40u);

    dialog.adresses->setText(dialog.adresses->text() + QStringLiteral(", 12"));
    QTest::mouseClick(dialog.btn_apply, Qt::LeftButton);
    ASSERT_EQ(starter.calls.size(), 1);
    EXPECT_EQ(as_text(starter.calls[0]), as_text({1, 2, 3, 7, 12}));
    EXPECT_FALSE(dialog.isVisible());
}

// Nothing found: the field keeps what was typed, a plain sentence says what
// to check, and "Обмен с устройствами" asks for the line's traffic.
TEST_F(AdressDialogScanTest, NothingFoundSaysWhatToCheckAndOffersTheTraffic)
{
    dialog.adresses->setText(QStringLiteral("5"));
    find();

    EXPECT_EQ(dialog.adresses->text(), QStringLiteral("5"));
    const QString found = dialog.label_scan_found->text();
    EXPECT_TRUE(found.startsWith(QStringLiteral("МЗО-И не найдены. Проверьте питание МЗО-И, подключение линий A и B")))
        << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("\nОпрошено адресов: 40 за "))) << found.toStdString();
    ASSERT_TRUE(dialog.btn_traffic->isVisible());
    QSignalSpy requested(&dialog, &SelectMZOAdressDialog::traffic_window_requested);
    QTest::mouseClick(dialog.btn_traffic, Qt::LeftButton);
    EXPECT_EQ(requested.count(), 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(starter.calls.isEmpty());
}

// A line where nothing gives a valid reply is named beneath the field, with
// invalid replies and exception devices; «Искать на других скоростях» then
// names the setting a unit answers at (a stop keeps what was found).
TEST_F(AdressDialogScanTest, ALineWithoutValidRepliesIsNamedAndOtherSpeedsAreSearched)
{
    sim.add_unit(4, generate_log(3, 4));
    UnitLineSettings unit_settings;
    unit_settings.baud = 9600;
    unit_settings.parity = 'E';
    unit_settings.stop_bits = 1;
    sim.update_faults(4, [&](UnitFaults& f) { f.settings = unit_settings; });
    find();
    const QString found = dialog.label_scan_found->text();
    EXPECT_TRUE(found.contains(QStringLiteral("\nЧто на линии: на линии тишина\n"))) << found.toStdString();
    ASSERT_TRUE(dialog.btn_other_speeds->isVisible());
    EXPECT_EQ(dialog.btn_other_speeds->text(), QStringLiteral("Искать на других скоростях"));

    QTest::mouseClick(dialog.btn_other_speeds, Qt::LeftButton);
    EXPECT_TRUE(dialog.scan_progressbar->isVisible());
    EXPECT_FALSE(dialog.btn_apply->isEnabled());
    // Past the 8E1 round at 9600: stopped there.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return dialog.scan_progressbar->text().startsWith(QStringLiteral("9600 8O1")); }, 60000));
    EXPECT_EQ(dialog.scan_progressbar->maximum(), 16 * 40);
    QTest::mouseClick(dialog.btn_stop_scan, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog.speed_search->is_idle(); }, 30000));
    EXPECT_FALSE(dialog.scan_progressbar->isVisible());
    EXPECT_EQ(dialog.label_scan_found->text(),
              QStringLiteral("МЗО-И 4 отвечает на 9600 8E1: установите в блоке 19200 8N2, программа читает только так\n"
                             "Поиск на других скоростях прерван"));
}

// Its cancel button and Esc stop the scan, not the dialog; the request on
// the line ends within its timeout and the port is free right after.
TEST_F(AdressDialogScanTest, CancelStopsTheScanAndLeavesTheDialogAndThePortFree)
{
    sim.add_unit(1, generate_log(3, 1));
    for (const bool by_esc : {false, true}) {
        SCOPED_TRACE(by_esc ? "Esc" : "button");
        sim.clear_requests();
        QMetaObject::Connection stop_at_third =
            QObject::connect(&line_scan, &LineScanController::asking, [&](int, int number, int) {
                if (number != 3)
                    return;
                if (by_esc)
                    press_key(dialog, Qt::Key_Escape);
                else
                    QTest::mouseClick(dialog.btn_stop_scan, Qt::LeftButton);
            });
        find();
        QObject::disconnect(stop_at_third);

        EXPECT_TRUE(dialog.isVisible());
        EXPECT_LT(sim.requests().size(), 40u);
        EXPECT_EQ(dialog.adresses->text(), QStringLiteral("1"));
        EXPECT_TRUE(dialog.label_scan_found->text().contains(QStringLiteral("Поиск прерван: опрошено адресов ")))
            << dialog.label_scan_found->text().toStdString();
        EXPECT_FALSE(dialog.btn_traffic->isVisible());
        ModbusClient client(sim.port_name());
        EXPECT_NO_THROW(client.open());
    }
    EXPECT_TRUE(starter.calls.isEmpty());
}

// Refused with the reading's texts without a port and while monitoring
// runs, before any wait for the line; a port that cannot be opened gets the
// reading's port message. Nothing reaches the line in either case.
TEST_F(AdressDialogScanTest, RefusalsAndAPortThatCannotBeOpenedShowTheReadingsBoxes)
{
    struct Case {
        QString port;
        bool monitoring;
        QString box;
    };
    const Case cases[] = {
        {NO_PORT_SELECTED, false, "Выберите порт"},
        {sim.port_name(), true, "Остановите мониторинг перед началом чтения"},
        {workdir.file(QStringLiteral("ttyNone")), false, PORT_CONNECTION_ERROR_MSG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        starter.port = c.port;
        starter.monitoring = c.monitoring;
        QString seen;
        QWidget* seen_parent = nullptr;
        // The port's box comes after the scan's end, from the event loop:
        // the dialog itself is the modal widget until then.
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                answer.stop();
                seen_parent = box->parentWidget();
                seen = box->windowTitle() + ": " + box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        answer.start();
        QTest::mouseClick(dialog.btn_find, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 30000));
        EXPECT_EQ(seen, QStringLiteral("Ошибка: ") + c.box);
        EXPECT_EQ(seen_parent, &dialog);
        EXPECT_TRUE(line_scan.is_idle());
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.btn_find->isEnabled());
        EXPECT_FALSE(dialog.label_scan_found->isVisible());
    }
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_EQ(starter.line_waits, 1) << "only the port that cannot be opened got past the refusals";
}

// A stopped monitoring still finishing its exchange: "Найти" waits for the
// port as "Применить" does (the wait itself is the window's, see
// test_monitoring). The window closed during that wait: no scan starts.
TEST_F(AdressDialogScanTest, AWaitForTheLineThatEndsWithTheWindowStartsNoScan)
{
    sim.add_unit(1, generate_log(3, 1));
    starter.line_freed = false;
    QTest::mouseClick(dialog.btn_find, Qt::LeftButton);
    EXPECT_EQ(starter.line_waits, 1);
    EXPECT_TRUE(line_scan.is_idle());
    EXPECT_FALSE(dialog.scan_progressbar->isVisible());
    EXPECT_TRUE(dialog.btn_apply->isEnabled());
    EXPECT_FALSE(dialog.label_scan_found->isVisible());
    EXPECT_TRUE(sim.requests().empty());
}

}  // namespace
