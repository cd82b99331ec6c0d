// Reading runs of the real window against simulated units on a real
// pseudo-terminal, into a real sqlite.db: what the user sees, what the store
// and the table hold, and that every unit's worker and thread are released.
#include <QtGlobal>

// The simulated unit needs a pseudo-terminal, which exists on Unix only.
#ifdef Q_OS_UNIX

#include "reading_fixture.h"

#include "core/exceptions.h"
#include "device/ports.h"
#include "simulator.h"
#include "store/crud.h"
#include "support/environment_variable.h"
#include "support/mzo_read_process.h"
#include "ui/dialogs/line_traffic_window.h"
#include "ui/file_chooser.h"
#include "ui/dialogs/reading_progress_dialog.h"
#include "ui/dialogs/select_mzo_adress_dialog.h"
#include "ui/dialogs/select_port_dialog.h"
#include "ui/table/event_table_model.h"
#include "unit_log.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QBrush>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>

namespace {

// Whether `expected` occurs in `records` in this order (others may come between).
::testing::AssertionResult in_order(const QStringList& records, const QStringList& expected)
{
    int at = 0;
    for (const QString& record : records)
        if (at < expected.size() && record == expected[at])
            ++at;
    if (at == expected.size())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "missing \"" << expected[at].toStdString() << "\" in order among:\n"
                                         << records.join(QLatin1Char('\n')).toStdString();
}

// Durations depend on where the one-second ticks fall: they are left out of comparisons.
QStringList without_times(QStringList texts)
{
    for (QString& text : texts)
        text.replace(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d")), QStringLiteral("hh:mm:ss"));
    return texts;
}
QList<QStringList> without_times(const QList<QStringList>& rows)
{
    QList<QStringList> cleaned;
    for (const QStringList& row : rows)
        cleaned << without_times(row);
    return cleaned;
}

// The addresses the simulated line was asked about, in order, runs merged.
QList<int> addresses_asked(const MzoSimulator& sim)
{
    QList<int> asked;
    for (const RequestRecord& request : sim.requests())
        if (asked.isEmpty() || asked.last() != request.address)
            asked << request.address;
    return asked;
}

QString hex(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty())
        return QStringLiteral("—");
    QStringList texts;
    for (std::uint8_t byte : bytes)
        texts << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return texts.join(QLatin1Char(' '));
}

class ReadingRunTest : public ReadingWindowTest {
protected:
    void SetUp() override
    {
        ReadingWindowTest::SetUp();
        sim.start();
    }

    QAbstractItemModel& table() { return *window->widgets().table->model(); }
    qint64 stored() { return count_events(*store); }

    MzoSimulator sim;
};

TEST_F(ReadingRunTest, OneUnitOfAHundredEventsFromThePortChoiceToTheSortedTable)
{
    sim.add_unit(1, generate_log(100, 1));
    const QString port = sim.port_name();
    std::optional<EnvironmentVariable> listed_port(std::in_place, EXTRA_PORTS_ENV, port.toLocal8Bit());
    MainWindow& w = make_reading_window();
    const MainWindowUi& ui = w.widgets();

    answerer.on_port = [&](SelectPortDialog& dialog) {
        dialog.combobox_ports->setCurrentText(port);
        dialog.btn_ok->click();
    };
    ui.btn_select_port->click();
    listed_port.reset();
    ASSERT_EQ(ui.label_current_port->text(), QStringLiteral(": ") + port);

    // The result dialog is left to close by itself after its three seconds.
    answerer.close_result_dialogs = false;
    read(QStringLiteral("1"));

    ASSERT_EQ(answerer.seen.size(), 3) << answerer.seen.join('\n').toStdString();
    EXPECT_EQ(answerer.seen[0], QStringLiteral("progress: Адрес МЗО-И: 1"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Успешно: Записей:    100 \\| Время:    00:00:0\\d$"))
                    .match(answerer.seen[1])
                    .hasMatch())
        << answerer.seen[1].toStdString();
    EXPECT_EQ(answerer.seen[2], QStringLiteral("results"));
    ASSERT_EQ(answerer.result_shown_ms.size(), 1);
    EXPECT_GE(answerer.result_shown_ms[0], 2800);  // the timer's own precision allows a little less than 3000
    ASSERT_EQ(answerer.result_rows.size(), 1);
    EXPECT_EQ(answerer.result_rows[0].mid(0, 2), (QStringList{"1", "100 из 100"}));
    EXPECT_EQ(answerer.result_rows[0][3], QStringLiteral("Успешно"));
    EXPECT_EQ(answerer.result_total, QStringLiteral("Итого записей: 100"));
    EXPECT_TRUE(answerer.result_time.startsWith(QStringLiteral("Общее время чтения: 00:00:0")));

    // Store, table and status bar.
    EXPECT_EQ(stored(), 100);
    ASSERT_EQ(table().rowCount(), 100);
    const CodesDictionary codes = get_codes_dictionary();
    QSet<QRgb> colours;
    for (int row = 0; row < 100; ++row) {
        // Sorted after the run by "№", descending.
        EXPECT_EQ(table().index(row, EventTableModel::NUMBER).data().toLongLong(), 100 - row);
        const qint64 code = table().index(row, EventTableModel::EVENT_CODE).data().toLongLong();
        const QColor expected(codes.value(code).second);
        for (int column = 0; column < EventTableModel::COLUMN_COUNT; ++column)
            EXPECT_EQ(table().index(row, column).data(Qt::BackgroundRole).value<QBrush>().color(), expected)
                << "row " << row << " column " << column;
        colours << expected.rgb();
    }
    EXPECT_GE(colours.size(), 3);
    EXPECT_TRUE(ui.table->isSortingEnabled());
    EXPECT_TRUE(ui.btn_save_to_file->isEnabled());
    EXPECT_GT(ui.filter_event_code->count(), 1);  // refilled with the codes read
    EXPECT_EQ(ui.label_count_of_log_entries->text(), QStringLiteral("Количество записей: 100"));
    EXPECT_EQ(ui.label_trans_packets->text(), QStringLiteral("Передано:  100"));
    EXPECT_EQ(ui.label_rec_packets->text(), QStringLiteral("Получено:  100"));
    EXPECT_TRUE(w.jobs().clock_started());
    EXPECT_EQ(w.findChild<ReadingRunController*>()->reading_worker_thread(), nullptr);

    EXPECT_TRUE(in_order(log_records(),
                         {"[INFO] - Подключение к порту " + port,
                          "[INFO] - Попытка чтения журнала нескольких МЗО-И. Адреса МЗО-И: [1]",
                          "[INFO] - База данных очищена",
                          "[INFO] - Попытка чтения всего журнала. Адрес МЗО-И: 1",
                          "[INFO] - Старт чтения всего журнала МЗО-И",
                          "[INFO] - Всего событий в журнале: 100",
                          "[INFO] - Весь журнал МЗО-И успешно загружен",
                          "[INFO] - Чтение журнала завершено успешно.",
                          "[INFO] - Вычитано записей: 100."}));
}

TEST_F(ReadingRunTest, ASilentUnitAmongThreeIsReportedWithoutLinkAndTheRunGoesOn)
{
    sim.add_unit(1, generate_log(20, 1));
    sim.add_unit(2, generate_log(30, 2));
    sim.update_faults(2, [](UnitFaults& faults) { faults.silent = true; });
    sim.add_unit(3, generate_log(12, 3));
    make_reading_window();
    choose_port(sim.port_name());

    read(QStringLiteral("1-3"));

    const QStringList seen = {
        "progress: Адрес МЗО-И: 1", "Успешно: Записей:    20 | Время:    hh:mm:ss",
        "progress: Адрес МЗО-И: 2", "Чтение прекращено: Вычитано:    0 из 0  | Время:    hh:mm:ss",
        "progress: Адрес МЗО-И: 3", "Успешно: Записей:    12 | Время:    hh:mm:ss",
        "results"};
    EXPECT_EQ(without_times(answerer.seen), seen);  // no warning box in a run of several addresses
    const QList<QStringList> rows = {{"1", "20 из 20", "hh:mm:ss", "Успешно"},
                                     {"2", "-", "-", "Нет связи"},
                                     {"3", "12 из 12", "hh:mm:ss", "Успешно"}};
    EXPECT_EQ(without_times(answerer.result_rows), rows);
    // Why unit 2 did not answer shows on its status cell, and in the log
    // above its result.
    const QString cause = QStringLiteral("нет ответа за 1000 мс (");
    ASSERT_EQ(answerer.result_tooltips.size(), 3);
    EXPECT_EQ(answerer.result_tooltips[0], QString());
    EXPECT_TRUE(answerer.result_tooltips[1].startsWith(
        QStringLiteral("Определение типа устройства, адрес МЗО-И 2: ") + cause))
        << answerer.result_tooltips[1].toStdString();
    EXPECT_EQ(answerer.result_tooltips[2], QString());
    QStringList unit_2;
    for (const QString& record : log_records())
        if (record.contains(QStringLiteral("адрес МЗО-И 2")) || record.contains(QStringLiteral("определить тип")))
            unit_2 << record.section(cause, 0, 0);
    EXPECT_EQ(unit_2, (QStringList{
                          "[WARNING] - Попытка 1 из 3 не удалась: определение типа устройства, адрес МЗО-И 2. Причина: ",
                          "[WARNING] - Попытка 2 из 3 не удалась: определение типа устройства, адрес МЗО-И 2. Причина: ",
                          "[ERROR] - Ошибка при попытке определить тип устройства, МЗО-И не определён. Код ошибки",  // its first line
                      }));
    EXPECT_EQ(answerer.result_total, QStringLiteral("Итого записей: 32"));
    EXPECT_EQ(stored(), 32);
    EXPECT_EQ(table().rowCount(), 32);
}

// "Обмен с устройствами" shows every request and reply of a reading run
// byte for byte as the simulated line received and sent them, a noisy
// unit's replies with their bad CRC included.
TEST_F(ReadingRunTest, TheTrafficWindowShowsTheBytesTheUnitsSaw)
{
    sim.add_unit(1, generate_log(20, 1));
    sim.add_unit(2, generate_log(5, 2));
    sim.update_faults(2, [](UnitFaults& faults) { faults.corrupt_crc = true; });
    MainWindow& w = make_reading_window();
    choose_port(sim.port_name());

    // The entry of the window's context menu.
    EXPECT_EQ(w.contextMenuPolicy(), Qt::ActionsContextMenu);
    QAction* entry = w.findChild<QAction*>(QStringLiteral("action_line_traffic"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(w.actions().contains(entry));
    EXPECT_EQ(entry->text(), QStringLiteral("Обмен с устройствами"));
    entry->trigger();
    QPointer<LineTrafficWindow> traffic = w.findChild<LineTrafficWindow*>();
    ASSERT_NE(traffic, nullptr);
    EXPECT_TRUE(traffic->isVisible());
    EXPECT_EQ(traffic->windowTitle(), QStringLiteral("Обмен с устройствами"));

    read(QStringLiteral("1-2"));
    traffic->take_new_exchanges();

    const std::vector<RequestRecord> requests = sim.requests();
    const QStringList lines = traffic->text_traffic->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2 * int(requests.size()));
    int bad_crc_replies = 0;
    for (int i = 0; i < int(requests.size()); ++i) {
        const RequestRecord& request = requests[std::size_t(i)];
        const QString asked = QStringLiteral("%1  ф.%2 рег. %3 ×%4  ")
                                  .arg(request.address, 2)
                                  .arg(request.function, -2)
                                  .arg(request.start_register, -5)
                                  .arg(request.count, -3);
        EXPECT_TRUE(lines[2 * i].contains(QStringLiteral(" → ") + asked)) << lines[2 * i].toStdString();
        EXPECT_TRUE(lines[2 * i].endsWith(QStringLiteral("  ") + hex(request.request_frame)))
            << lines[2 * i].toStdString();
        EXPECT_TRUE(lines[2 * i + 1].contains(QStringLiteral(" ← ") + asked)) << lines[2 * i + 1].toStdString();
        EXPECT_TRUE(lines[2 * i + 1].endsWith(QStringLiteral("  ") + hex(request.reply_frame)))
            << lines[2 * i + 1].toStdString();
        if (request.address == 2) {
            EXPECT_TRUE(lines[2 * i + 1].contains(asked + QStringLiteral("ошибка CRC, "))) << lines[2 * i + 1].toStdString();
            ++bad_crc_replies;
        }
    }
    // Its three attempts, and the type request with which the line was
    // listened to after no valid reply at all.
    EXPECT_EQ(bad_crc_replies, CONNECTION_ATTEMPTS_COUNT + 1);

    // Paused, it shows nothing new; going on, it catches up from the ring.
    const QString before = traffic->text_traffic->toPlainText();
    traffic->btn_pause->click();
    EXPECT_EQ(traffic->btn_pause->text(), QStringLiteral("Продолжить"));
    sim.clear_requests();
    read(QStringLiteral("1"));
    traffic->take_new_exchanges();
    EXPECT_EQ(traffic->text_traffic->toPlainText(), before);
    traffic->btn_pause->click();
    EXPECT_EQ(traffic->text_traffic->toPlainText().split(QLatin1Char('\n')).size(),
              lines.size() + 2 * int(sim.requests().size()));

    // Copied and saved as shown.
    traffic->btn_copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), traffic->text_traffic->toPlainText());
    const QString saved = workdir.file(QStringLiteral("обмен.txt"));
    ASSERT_TRUE(traffic->save_to(saved));
    EXPECT_EQ(read_text(saved), traffic->text_traffic->toPlainText() + QLatin1Char('\n'));

    // Closed, it is gone; the ring keeps recording for the next opening.
    traffic->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(traffic.isNull());
    w.findChild<QAction*>(QStringLiteral("action_line_traffic"))->trigger();
    ASSERT_NE(w.findChild<LineTrafficWindow*>(), nullptr);
    EXPECT_EQ(w.findChild<LineTrafficWindow*>()->text_traffic->toPlainText().split(QLatin1Char('\n')).size(),
              lines.size() + 2 * int(sim.requests().size()));
    w.findChild<LineTrafficWindow*>()->close();
}

// The traffic window stays usable while the modal progress dialog runs: the
// one already open takes clicks (sent through the window system, which drops
// input to a window a modal dialog blocks) and keeps taking new exchanges;
// the dialog's own button brings it up; after the run it is the window's again.
TEST_F(ReadingRunTest, TheTrafficWindowIsLiveDuringAReading)
{
    MzoSimulator::Options options;
    options.pace = true;  // a reading of some seconds
    MzoSimulator paced(options);
    paced.add_unit(1, generate_log(400, 1));
    paced.start();
    MainWindow& w = make_reading_window();
    choose_port(paced.port_name());
    w.findChild<QAction*>(QStringLiteral("action_line_traffic"))->trigger();
    QPointer<LineTrafficWindow> traffic = w.findChild<LineTrafficWindow*>();
    ASSERT_NE(traffic, nullptr);

    bool checked = false;
    answerer.on_progress = [&](ReadingProgressDialog& progress) {
        if (checked)
            return;
        checked = true;
        EXPECT_EQ(QApplication::activeModalWidget(), &progress);
        const QPoint at = traffic->btn_pause->mapTo(traffic.data(), traffic->btn_pause->rect().center());
        QTest::mouseClick(traffic->windowHandle(), Qt::LeftButton, {}, at);
        EXPECT_EQ(traffic->btn_pause->text(), QStringLiteral("Продолжить"));
        traffic->btn_pause->click();  // a second click there would be a double click
        EXPECT_EQ(traffic->btn_pause->text(), QStringLiteral("Пауза"));
        // New exchanges arrive while the dialog is up.
        EXPECT_TRUE(QTest::qWaitFor([&] { return traffic->text_traffic->toPlainText().count(QLatin1Char('\n')) > 4; },
                                    20000));
        EXPECT_TRUE(progress.isVisible()) << "the reading still runs";
        progress.btn_traffic->click();
        EXPECT_EQ(progress.findChild<LineTrafficWindow*>(), traffic.data()) << "the same window, under the dialog";
        EXPECT_TRUE(traffic->isVisible());
    };
    read(QStringLiteral("1"));
    EXPECT_TRUE(checked);
    ASSERT_NE(traffic, nullptr);
    EXPECT_EQ(traffic->parentWidget(), &w);
    EXPECT_TRUE(traffic->isVisible());
    traffic->close();
}

// mzo-read and the window read the same units; the file mzo-read writes is
// the window's export ("Сохранить в файл") of its own store, byte for byte.
TEST_F(ReadingRunTest, MzoReadWritesTheWindowsExportOfTheSameUnits)
{
    sim.add_unit(1, generate_log(30, 1));
    sim.add_unit(2, generate_log(17, 2));
    sim.add_unit(3, generate_log(8, 3));
    const QString headless_file = workdir.file(QStringLiteral("mzo-read.txt"));
    const MzoReadRun headless = run_mzo_read(workdir.path(), {"--port", sim.port_name(), "--units", "1-3", "--out",
                                                              headless_file, "--db", workdir.file("mzo-read.db")});
    ASSERT_EQ(headless.status, 0) << headless.err.toStdString();

    MainWindow& w = make_reading_window();
    choose_port(sim.port_name());
    read(QStringLiteral("1-3"));
    ASSERT_EQ(stored(), 55);
    const QString window_file = workdir.file(QStringLiteral("window.txt"));
    FileChooser chooser;
    chooser.get_save_file_name = [&](QWidget*, const QString&, const QString&, const QString&) { return window_file; };
    w.set_file_chooser(chooser);
    w.widgets().btn_save_to_file->click();

    ASSERT_EQ(answerer.seen.last(), QStringLiteral("box Успешно: Файл по адресу %1 успешно создан").arg(window_file));
    EXPECT_EQ(read_bytes(headless_file).count('\n'), 1 + 55);
    EXPECT_EQ(read_bytes(headless_file), read_bytes(window_file));
}

TEST_F(ReadingRunTest, AUnitFailingDuringItsPacketsEndsTheRun)
{
    sim.add_unit(1, generate_log(40, 1));
    UnitFaults faults;
    faults.packets_before_silence = 2;
    sim.set_faults(1, faults);
    sim.add_unit(2, generate_log(10, 2));
    sim.add_unit(3, generate_log(10, 3));
    make_reading_window();
    choose_port(sim.port_name());

    read(QStringLiteral("1, 2, 3"));

    ASSERT_EQ(answerer.seen.size(), 3) << answerer.seen.join('\n').toStdString();
    EXPECT_TRUE(answerer.seen[1].startsWith(QStringLiteral("Чтение прекращено: Вычитано:    16 из 40  | ")));
    EXPECT_EQ(answerer.seen[2], QStringLiteral("results"));
    ASSERT_EQ(answerer.result_rows.size(), 1);
    EXPECT_EQ(answerer.result_rows[0][1], QStringLiteral("16 из 40"));
    EXPECT_EQ(answerer.result_rows[0][3], QStringLiteral("Ошибка чтения"));
    EXPECT_EQ(addresses_asked(sim), QList<int>{1});  // the others were never tried
    // The packets read before the failure stay.
    EXPECT_EQ(stored(), 16);
    EXPECT_EQ(table().rowCount(), 16);
    EXPECT_TRUE(window->widgets().btn_save_to_file->isEnabled());
}

TEST_F(ReadingRunTest, CancelDuringTheSecondOfThreeUnitsKeepsWhatWasRead)
{
    sim.add_unit(1, generate_log(24, 1));
    sim.add_unit(2, generate_log(400, 2));
    UnitFaults slow;
    slow.reply_delay_ms = 10;
    sim.set_faults(2, slow);
    sim.add_unit(3, generate_log(10, 3));
    make_reading_window();
    choose_port(sim.port_name());

    // "Отмена" once unit 2's first rows are in the table.
    QTimer press_cancel;
    answerer.on_progress = [&](ReadingProgressDialog& dialog) {
        if (dialog.label_mzo_adress->text() != QStringLiteral("Адрес МЗО-И: 2"))
            return;
        QObject::connect(&press_cancel, &QTimer::timeout, &dialog, [&] {
            if (table().rowCount() > 24) {
                press_cancel.stop();
                dialog.btn_cancel->click();
            }
        });
        press_cancel.start(5);
    };
    read(QStringLiteral("1-3"));

    ASSERT_EQ(answerer.seen.size(), 6) << answerer.seen.join('\n').toStdString();
    EXPECT_EQ(answerer.seen[2], QStringLiteral("progress: Адрес МЗО-И: 2"));
    EXPECT_EQ(answerer.seen[3], QStringLiteral("cancelling: Отмена чтения"));
    const QRegularExpressionMatch cancelled =
        QRegularExpression(QStringLiteral("^Чтение прекращено: Вычитано:    (\\d+) из 400  \\| "))
            .match(answerer.seen[4]);
    ASSERT_TRUE(cancelled.hasMatch()) << answerer.seen[4].toStdString();
    const int read_of_second = cancelled.captured(1).toInt();
    EXPECT_GT(read_of_second, 0);
    EXPECT_LT(read_of_second, 400);
    EXPECT_EQ(answerer.seen[5], QStringLiteral("results"));

    ASSERT_EQ(answerer.result_rows.size(), 2);
    EXPECT_EQ(answerer.result_rows[0][3], QStringLiteral("Успешно"));
    EXPECT_EQ(answerer.result_rows[1][0], QStringLiteral("2"));
    EXPECT_EQ(answerer.result_rows[1][1], QStringLiteral("%1 из 400").arg(read_of_second));
    EXPECT_EQ(answerer.result_rows[1][3], QStringLiteral("Отмена"));
    EXPECT_EQ(addresses_asked(sim), (QList<int>{1, 2}));
    EXPECT_EQ(stored(), 24 + read_of_second);
    EXPECT_EQ(table().rowCount(), 24 + read_of_second);
    // Every packet stored was acknowledged, so the unit has moved past it.
    EXPECT_EQ(sim.unread_count(2), 400 - read_of_second);
}

TEST_F(ReadingRunTest, OneSilentUnitShowsItsResultThenTheFailure)
{
    sim.add_unit(1, generate_log(10, 1));
    sim.update_faults(1, [](UnitFaults& faults) { faults.silent = true; });
    make_reading_window();
    choose_port(sim.port_name());

    read(QStringLiteral("1"));

    const QStringList seen = {"progress: Адрес МЗО-И: 1",
                              "Чтение прекращено: Вычитано:    0 из 0  | Время:    00:00:00",
                              "box Ошибка: " + MZO_READING_ERROR_MSG, "results"};
    EXPECT_EQ(answerer.seen, seen);  // no packet arrived, so the unit's clock never ran
    EXPECT_EQ(answerer.result_rows, (QList<QStringList>{{"1", "-", "-", "Нет связи"}}));
    EXPECT_EQ(answerer.result_total, QStringLiteral("Итого записей: 0"));
    // A run that stores nothing leaves the export button as it was.
    EXPECT_FALSE(window->widgets().btn_save_to_file->isEnabled());
}

// Forty units one after another: each unit's worker and thread are gone
// before the next unit starts, none is left after the run, the units never
// share the line, and no thread of the run is left in the process.
TEST_F(ReadingRunTest, FortyUnitsReleaseEveryWorkerAndThread)
{
    constexpr int UNITS = 40;
    for (int adress = 1; adress <= UNITS; ++adress)
        sim.add_unit(adress, generate_log(adress % 4 * 5, std::uint32_t(adress)));
    MainWindow& w = make_reading_window();
    choose_port(sim.port_name());
    // Let the helper threads of the platform settle before counting.
    QTest::qWait(50);
    const auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot); };
    const QStringList threads_before = threads();

    int workers_released = 0;
    int threads_released = 0;
    QList<int> released_before_start;
    answerer.on_progress = [&](ReadingProgressDialog&) {
        released_before_start << threads_released;
        const WorkerThread* thread = w.findChild<ReadingRunController*>()->reading_worker_thread();
        ASSERT_NE(thread, nullptr);
        ASSERT_NE(thread->worker(), nullptr);
        QObject::connect(thread->worker(), &QObject::destroyed, [&] { ++workers_released; });
        QObject::connect(thread, &QObject::destroyed, [&] { ++threads_released; });
    };
    read(QStringLiteral("1-40"));

    ASSERT_EQ(released_before_start.size(), UNITS);
    for (int unit = 0; unit < UNITS; ++unit)
        EXPECT_EQ(released_before_start[unit], unit) << "unit " << unit + 1 << " started too early";
    EXPECT_EQ(workers_released, UNITS);
    EXPECT_EQ(threads_released, UNITS);
    EXPECT_EQ(w.findChild<ReadingRunController*>()->reading_worker_thread(), nullptr);
    // No thread of the run is left; a helper thread of the platform that
    // ended meanwhile is none of the run's.
    const auto threads_left = [&] {
        QStringList left = threads();
        for (const QString& thread : threads_before)
            left.removeAll(thread);
        return left;
    };
    // QThread::wait returns as the thread's last steps begin, a moment before
    // the system thread itself has ended: a hang guard only.
    QElapsedTimer clock;
    clock.start();
    while (!threads_left().isEmpty() && clock.elapsed() < 30000)
        QThread::msleep(5);
    EXPECT_EQ(threads_left(), QStringList{});

    QList<int> all;
    for (int adress = 1; adress <= UNITS; ++adress)
        all << adress;
    EXPECT_EQ(addresses_asked(sim), all);  // one unit after another, never interleaved
    EXPECT_EQ(answerer.result_rows.size(), UNITS);
    qint64 expected = 0;
    for (int adress = 1; adress <= UNITS; ++adress)
        expected += adress % 4 * 5;
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(table().rowCount(), expected);
}

// Reading beside monitoring, through the window's own buttons and dialogs.

// "Найти" in the window's own address dialog: the units found fill the
// field, and "Применить" reads exactly those; the scan asked each address
// once for its type and left the port to the reading at once.
TEST_F(ReadingRunTest, FindInTheAddressDialogReadsTheUnitsItFound)
{
    sim.add_unit(2, generate_log(12, 2));
    sim.add_unit(4, generate_log(5, 4));
    MainWindow& w = make_reading_window();
    choose_port(sim.port_name());
    QString filled;
    QString counters_after_find;
    answerer.on_adresses = [&](SelectMZOAdressDialog& dialog) {
        dialog.btn_find->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.label_scan_found->isVisible(); }, 60000));
        filled = dialog.adresses->text();
        counters_after_find = w.widgets().label_trans_packets->text() + QLatin1Char('|') +
                              w.widgets().label_rec_packets->text();
        dialog.btn_apply->click();
    };
    w.widgets().btn_start_reading->click();

    EXPECT_EQ(filled, QStringLiteral("2, 4"));
    // The search moves the window's counters: 40 requests, 2 replies.
    EXPECT_EQ(counters_after_find, QStringLiteral("Передано:  40|Получено:  2"));
    EXPECT_EQ(without_times(answerer.seen),
              (QStringList{"progress: Адрес МЗО-И: 2", "Успешно: Записей:    12 | Время:    hh:mm:ss",
                           "progress: Адрес МЗО-И: 4", "Успешно: Записей:    5 | Время:    hh:mm:ss", "results"}));
    EXPECT_EQ(stored(), 17);
    const std::vector<RequestRecord> requests = sim.requests();
    ASSERT_GE(requests.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(requests[size_t(i)].address, i + 1);
        EXPECT_EQ(requests[size_t(i)].start_register, sim::UNIT_TYPE_REGISTER);
    }
    EXPECT_EQ(requests[40].address, 2) << "the reading follows the scan";
}

TEST_F(ReadingRunTest, ReadingIsRefusedWhileMonitoringRunsAndNothingIsCleared)
{
    sim.add_unit(1, generate_log(5, 4));
    MainWindow& w = make_reading_window();
    const MainWindowUi& ui = w.widgets();
    choose_port(sim.port_name());
    ui.btn_monitoring->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&ui] { return ui.label_count_of_log_entries->text() == QStringLiteral("Количество записей: 5"); }, 5000))
        << "the first batch has ended";
    const std::size_t initialisations = sim.requests_to(sim::INITIALIZE_REGISTER).size();

    read(QStringLiteral("1"));

    EXPECT_EQ(answerer.seen, QStringList{"box Ошибка: Остановите мониторинг перед началом чтения"});
    EXPECT_TRUE(in_order(log_records(),
                         {"[INFO] - Попытка чтения журнала нескольких МЗО-И. Адреса МЗО-И: [1]",
                          "[WARNING] - Старт чтения журнала во время мониторинга. Сначала необходимо остановить "
                          "мониторинг"}));
    EXPECT_FALSE(log_records().contains(QStringLiteral("[INFO] - База данных очищена")));
    EXPECT_EQ(stored(), 5);
    EXPECT_EQ(table().rowCount(), 5);
    EXPECT_EQ(w.findChild<ReadingRunController*>()->reading_worker_thread(), nullptr);
    EXPECT_EQ(sim.requests_to(sim::INITIALIZE_REGISTER).size(), initialisations) << "no unit was read";
    EXPECT_EQ(ui.btn_monitoring->text(), QStringLiteral("Остановить мониторинг"));

    // Monitoring goes on: a new event arrives at the top.
    sim.append_event(1, generate_log(1, 5).front());
    ASSERT_TRUE(QTest::qWaitFor([this] { return table().rowCount() == 6; }, 5000));
    EXPECT_EQ(table().index(0, EventTableModel::NUMBER).data().toLongLong(), 6);
    ui.btn_monitoring->click();
}

// "Остановить мониторинг" and at once "Считать": the reading waits until the
// stopped worker has finished the packet under way, then its first attempts
// find the port free and the line quiet. A lost attempt would cost the
// reading its attempt pause, made long here, before it identified the unit; a
// late monitoring request or a failed identification would show among the
// unit's requests.
TEST_F(ReadingRunTest, AReadingRightAfterMonitoringsStopLosesNoAttempt)
{
    using namespace std::chrono_literals;
    const struct {
        const char* name;
        int unit_events;
        int rows_before_stop;
        int reply_delay_ms;
    } cases[] = {
        {"stopped in the real 5-s pause between polls", 8, 8, 0},
        {"stopped during a burst", 40, 8, 20},
    };
    // Long enough that a lost attempt shows beside any delay of a busy machine.
    constexpr auto LONG_ATTEMPT_PAUSE = 10000ms;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        answerer.seen.clear();
        sim.add_unit(1, generate_log(c.unit_events, 6));
        sim.update_faults(1, [&c](UnitFaults& faults) { faults.reply_delay_ms = c.reply_delay_ms; });
        MainWindow& w = make_window();  // the real pauses
        const MainWindowUi& ui = w.widgets();
        choose_port(sim.port_name());
        ui.btn_monitoring->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return table().rowCount() >= c.rows_before_stop; }, 10000));
        if (c.reply_delay_ms == 0) {
            // The packet's acknowledging count has its reply: the worker pauses.
            ASSERT_TRUE(QTest::qWaitFor(
                [this] { return sim.requests_to(sim::COUNT_REGISTER).size() >= 2; }, 5000));
            QTest::qWait(50);
        }

        ui.btn_monitoring->click();
        if (c.reply_delay_ms > 0) {
            EXPECT_GT(sim.unread_count(1), 0) << "the stop came during the burst";
        }
        sim.clear_faults(1);
        sim.clear_requests();
        w.jobs().set_worker_timing(WorkerTiming{LONG_ATTEMPT_PAUSE, 5000ms});
        std::chrono::steady_clock::time_point applied;
        answerer.on_adresses = [&applied](SelectMZOAdressDialog& dialog) {
            applied = std::chrono::steady_clock::now();
            type_adresses_and_apply(dialog, QStringLiteral("1"));
        };
        ui.btn_start_reading->click();

        EXPECT_EQ(without_times(answerer.seen),
                  (QStringList{"progress: Адрес МЗО-И: 1",
                               QStringLiteral("Успешно: Записей:    %1 | Время:    hh:mm:ss").arg(c.unit_events),
                               "results"}));
        ASSERT_EQ(answerer.result_rows.size(), 1);
        EXPECT_EQ(answerer.result_rows[0][3], QStringLiteral("Успешно"));
        EXPECT_EQ(stored(), c.unit_events);

        const std::vector<RequestRecord> requests = sim.requests();
        QList<int> registers;
        for (const RequestRecord& request : requests)
            registers << request.start_register;
        QList<int> expected{sim::UNIT_TYPE_REGISTER, sim::INITIALIZE_REGISTER, sim::COUNT_REGISTER};
        for (int packet = 0; packet < (c.unit_events + 7) / 8; ++packet)
            expected << sim::PACKET_REGISTER << sim::COUNT_REGISTER;
        const int reading_began = int(registers.indexOf(sim::UNIT_TYPE_REGISTER));
        ASSERT_GE(reading_began, 0);
        // The stopped worker's last packet request and its acknowledgement.
        const QList<int> monitorings_end = registers.mid(0, reading_began);
        EXPECT_TRUE(monitorings_end.isEmpty() || monitorings_end == QList<int>{sim::COUNT_REGISTER} ||
                    monitorings_end == (QList<int>{sim::PACKET_REGISTER, sim::COUNT_REGISTER}))
            << monitorings_end.size() << " requests of monitoring's";
        EXPECT_EQ(registers.mid(reading_began), expected) << "one identification, nothing of monitoring's";
        EXPECT_LT(requests[std::size_t(reading_began)].time - applied, LONG_ATTEMPT_PAUSE)
            << "no attempt was lost to the port";
    }
}

}  // namespace

#endif  // Q_OS_UNIX
