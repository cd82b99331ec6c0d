// Monitoring from the main window against the simulated unit: the start and
// its refusal, new events at the top, the waiting dialog of large batches,
// failures, the refusals while it runs, stops that never make the window wait,
// and what is pressed while a stopped worker still holds the port.
#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "app/line_scan.h"
#include "core/exceptions.h"
#include "device/commands.h"
#include "dialog_answerer.h"
#include "log/logs_configs.h"
#include "monitoring_fixture.h"
#include "store/crud.h"
#include "support/export_lines.h"
#include "support/file_contents.h"
#include "ui/dialogs/select_mzo_adress_dialog.h"
#include "ui/summary_view.h"
#include "unit_log.h"
#include "workers/failure_text.h"
#include "workers/reading_worker.h"
#include "workers/worker_thread.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The dialog answers and expected texts below spell this address out as "1", so a change here has
// to be carried into those strings too.
constexpr int UNIT = 1;

class MonitoringTest : public MonitoringWindowTest {
protected:
    // A window whose unit holds `log` and fails the acknowledgement of the
    // first packet through all its attempts (then forgets that packet).
    MainWindow& window_with_a_failing_acknowledgement(const std::vector<UnitEvent>& log)
    {
        // Faults are set before the window exists, so the first packet that monitoring fetches
        // already meets them.
        simulator->add_unit(UNIT, log);
        simulator->update_faults(UNIT, [](UnitFaults& f) {
            // As many failures as the worker has attempts: with one fewer, the last attempt would
            // succeed and the packet would count as acknowledged.
            f.fail_acknowledgements = CONNECTION_ATTEMPTS_COUNT;
            f.forget_unacknowledged_packet = true;
        });
        // The tests compare the request list from its first element and count packet requests from
        // zero, so nothing from an earlier round may remain in it.
        simulator->clear_requests();
        return monitoring_window(WorkerTiming{300ms, 100ms});
    }
};

// Count requests the unit got since its last packet request: the attempts of
// that packet's acknowledgement, and any poll after it.
std::size_t counts_after_last_packet(const MzoSimulator& sim)
{
    // With no packet request in the list this counts every request, so callers also check that a
    // packet was requested. Example: count, packet, count, count gives 1, then 0, 1, 2, hence 2.
    std::size_t counts = 0;
    for (const RequestRecord& request : sim.requests())
        counts = request.start_register == DATA_PACKET_REGISTER ? 0 : counts + 1;
    return counts;
}

// Keeps the order of arrival and repeated registers, so a comparison with an expected list also
// checks the order and the number of attempts.
QList<int> registers_requested(const MzoSimulator& sim)
{
    QList<int> registers;
    for (const RequestRecord& request : sim.requests())
        registers << request.start_register;
    return registers;
}

// Entries of the calling process: its threads and its open files.
int entries_in(const QString& directory)
{
    // The result serves only for comparison with an earlier call on the same directory; the
    // absolute number has no meaning here.
    return QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
}

TEST_F(MonitoringTest, StartIsRefusedWithoutAPort)
{
    // The refusal has to be complete when the click returns: the checks below follow it without
    // any wait.
    MainWindow& w = monitoring_window();
    choose_port(w, QStringLiteral("Не выбран"));
    // Logging is directed into the test's own directory before the click, since the last check
    // looks for the warning in that file.
    config_logs(workdir.file(QStringLiteral("logs")));
    ModalWatch watch;

    press(w.widgets().btn_monitoring);

    // An assertion rather than an expectation: the next lines index the first box and must not run
    // on an empty list.
    ASSERT_EQ(watch.boxes.size(), 1);
    EXPECT_EQ(watch.boxes[0].title, QStringLiteral("Ошибка"));
    EXPECT_EQ(watch.boxes[0].text, QStringLiteral("Выберите порт"));
    EXPECT_EQ(w.widgets().btn_monitoring->text(), QStringLiteral("Начать мониторинг"));
    EXPECT_TRUE(w.widgets().label_monitoring_process_in_progress->text().isEmpty());
    EXPECT_TRUE(no_worker_threads());
    // The refusal has to come before anything is started, so neither a thread nor the clock of the
    // running time may exist afterwards.
    EXPECT_FALSE(w.jobs().clock_started());
    EXPECT_TRUE(read_text(workdir.file(QStringLiteral("logs/mzo.log"))).contains(QStringLiteral("[WARNING] - Не выбран порт при старте чтения")));
}

TEST_F(MonitoringTest, NewEventsAppearAtTheTopAndTheStopRestoresTheTable)
{
    // The unit starts with an empty log, so the rows shown at first can come only from the store,
    // and later ones only from the appended events.
    simulator->add_unit(UNIT, {});
    MainWindow& w = monitoring_window();
    const MainWindowUi& ui = w.widgets();
    // Events of an earlier reading run (the window empties the store when built).
    insert_events(*store, {make_event(101, "2023.01.01 10:00:00", 1, 1, 0, 0, "первое"),
                           make_event(102, "2023.01.01 10:00:01", 2, 1, 0, 0, "второе"),
                           make_event(103, "2023.01.01 10:00:02", 1, 1, 0, 0, "первое")});
    ui.filter_mzo->setText(QStringLiteral("1"));  // enables "Фильтровать"
    ASSERT_TRUE(ui.btn_filter->isEnabled());
    config_logs(workdir.file(QStringLiteral("logs")));

    press(ui.btn_monitoring);
    EXPECT_TRUE(monitoring_shown_running());
    EXPECT_EQ(numbers_shown(), (QList<qint64>{103, 102, 101})) << "every stored event, newest first";
    EXPECT_FALSE(ui.table->isSortingEnabled());
    EXPECT_FALSE(ui.btn_filter->isEnabled());
    EXPECT_TRUE(w.jobs().clock_started());
    // Two requests rather than one: the second shows that the worker goes on polling after an
    // empty answer.
    ASSERT_TRUE(wait_until([this] { return requests_to(UNREAD_COUNT_REGISTER) >= 2; }, 5s)) << "the unit is polled";

    EventGenerator events(7);
    simulator->append_event(UNIT, events.next());
    simulator->append_event(UNIT, events.next());
    // Three stored events plus two new ones. The worker may fetch the two in one burst or in two;
    // the order expected below is the same either way.
    ASSERT_TRUE(wait_until([this] { return table_rows() == 5; }, 5s));
    EXPECT_EQ(numbers_shown(), (QList<qint64>{2, 1, 103, 102, 101})) << "new events at the top";
    EXPECT_FALSE(ui.table->isSortingEnabled());
    simulator->append_event(UNIT, events.next());
    ASSERT_TRUE(wait_until([this] { return table_rows() == 6; }, 5s));
    EXPECT_EQ(numbers_shown().first(), 3);
    // The label is brought up to date at the end of a burst, which can be later than the arrival
    // of the row, so it gets a wait of its own.
    ASSERT_TRUE(wait_until([&ui] { return ui.label_count_of_log_entries->text() == "Количество записей: 6"; }, 5s));

    press(ui.btn_monitoring);
    EXPECT_EQ(ui.btn_monitoring->text(), QStringLiteral("Начать мониторинг"));
    EXPECT_TRUE(ui.label_monitoring_process_in_progress->text().isEmpty());
    EXPECT_TRUE(ui.table->isSortingEnabled());
    // During monitoring 3, 2, 1 stood above 103. Turning sorting back on moves them below 101,
    // which shows that the order comes from the header again and not from the order of arrival.
    EXPECT_EQ(numbers_shown(), (QList<qint64>{103, 102, 101, 3, 2, 1})) << "sorted by the header again";
    EXPECT_EQ(ui.label_count_of_log_entries->text(), QStringLiteral("Количество записей: 6"));
    EXPECT_TRUE(ui.btn_save_to_file->isEnabled());
    // The stored events alone bring two different codes; the generated ones may add more, hence a
    // lower bound and not an exact count.
    ASSERT_GE(ui.filter_event_code->count(), 2);
    EXPECT_TRUE(ui.filter_event_code->itemText(0).startsWith(QStringLiteral("1 - ")));
    EXPECT_TRUE(ui.btn_filter->isEnabled()) << "the refilled code list enables filtering";
    // The stop returns before the worker has ended, so the end of the thread has to be awaited
    // before the port is checked.
    ASSERT_TRUE(wait_until([this] { return no_worker_threads(); }, 5s));
    EXPECT_TRUE(port_free()) << "the worker let go of the port as it ended";

    const QString log = read_text(workdir.file(QStringLiteral("logs/mzo.log")));
    const int start = log.indexOf(QStringLiteral("[INFO] - Попытка старта процесса мониторинга"));
    EXPECT_GE(start, 0);
    // indexOf gives -1 for a missing message, and -1 is never greater than a start found at 0 or
    // later. One comparison therefore checks both that the message is there and that it follows
    // the start.
    EXPECT_GT(log.indexOf(QStringLiteral("[INFO] - Мониторинг запущен")), start);
    EXPECT_GT(log.indexOf(QStringLiteral("[INFO] - Мониторинг остановлен")), start);
}

TEST_F(MonitoringTest, OnlyABurstAbove40ShowsTheWaitingDialog)
{
    // The two values lie on either side of the limit: 41 has to bring up the dialog and 40 must
    // not.
    for (const int unread : {41, 40}) {
        SCOPED_TRACE(unread);
        simulator->add_unit(UNIT, generate_log(unread, 3));
        MainWindow& w = monitoring_window();
        // Created before the click, so that a dialog which opens and closes again during the burst
        // is still recorded.
        ModalWatch watch;
        press(w.widgets().btn_monitoring);
        ASSERT_TRUE(wait_until([this, unread] { return table_rows() == unread; }, 10s));
        ASSERT_TRUE(wait_until([&w, unread] {
            return w.widgets().label_count_of_log_entries->text() == QStringLiteral("Количество записей: %1").arg(unread);
        }, 5s)) << "the burst has ended";
        // The label can change before the dialog has gone, so its disappearance is awaited
        // separately, and before the stop, which could otherwise be what closes it.
        ASSERT_TRUE(wait_until([] { return !ModalWatch::waiting_dialog_visible(); }, 5s)) << "closes by itself";
        EXPECT_TRUE(monitoring_shown_running());
        press(w.widgets().btn_monitoring);

        if (unread > 40)
            EXPECT_EQ(watch.waiting_dialogs, QStringList{"Загрузка: Подождите, идет чтение новых событий"});
        else
            EXPECT_TRUE(watch.waiting_dialogs.isEmpty());
        EXPECT_TRUE(watch.boxes.isEmpty());
        // The window goes before the next round builds its own, so each round begins without the
        // previous window's worker.
        window.reset();
    }
}

// The worker's failure stops monitoring by itself and shows its message, after
// the waiting dialog of a large batch has closed.
TEST_F(MonitoringTest, AFailureStopsMonitoringAndShowsItsMessage)
{
    // An unread count of 0 means that the failure strikes an idle, polling worker; a larger one
    // means that it is already in place when the first burst begins. The last field is the number
    // of rows that must survive the failure.
    const struct {
        const char* name;
        int unread;
        std::function<void(MzoSimulator&)> fail;
        QString message;
        int rows_kept;
    } cases[] = {
        {"the unit falls silent", 0,
         [](MzoSimulator& sim) { sim.update_faults(UNIT, [](UnitFaults& f) { f.silent = true; }); },
         MZO_READING_ERROR_MSG, 0},
        {"the port vanishes", 0,
         [](MzoSimulator& sim) {
             // A port that is already open outlives the removal of its link, so the unit must also
             // answer with errors to break the exchange. The expected message is then the one
             // about the port, not the one about reading.
             sim.remove_link();
             sim.update_faults(UNIT, [](UnitFaults& f) { f.exception_code = 4; });
         },
         PORT_CONNECTION_ERROR_MSG, 0},
        {"an impossible date in the third packet of 45", 45,
         [](MzoSimulator& sim) { sim.update_faults(UNIT, [](UnitFaults& f) { f.impossible_date_at = 20; }); },
         RECORD_DECODING_ERROR_MSG, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old simulator is destroyed before its successor is built, because both use the same
        // link path.
        simulator.reset();  // a fresh unit and link for each case
        MzoSimulator::Options options;
        options.link_path = port;
        simulator.emplace(options);
        simulator->add_unit(UNIT, generate_log(c.unread, 4));
        // A fault inside the log has to be set before the unit starts to answer, or the burst
        // could pass the damaged entry first.
        if (c.unread > 0)
            c.fail(*simulator);
        simulator->start();
        MainWindow& w = monitoring_window();
        ModalWatch watch;

        press(w.widgets().btn_monitoring);
        if (c.unread == 0) {
            // One poll has to arrive before the failure is caused; otherwise the case would test a
            // failing start and not a failure of running monitoring.
            ASSERT_TRUE(wait_until([this] { return requests_to(UNREAD_COUNT_REGISTER) >= 1; }, 5s));
            c.fail(*simulator);
        }
        ASSERT_TRUE(wait_until([&watch] { return !watch.boxes.isEmpty(); }, 15s));

        ASSERT_EQ(watch.boxes.size(), 1);
        EXPECT_EQ(watch.boxes[0].title, QStringLiteral("Ошибка"));
        EXPECT_EQ(watch.boxes[0].text, c.message);
        // Recorded at the moment the message appeared: a waiting dialog still open then would lie
        // over or under the error box.
        EXPECT_FALSE(watch.boxes[0].waiting_dialog_open);
        EXPECT_EQ(watch.waiting_dialogs.size(), c.unread > 40 ? 1 : 0);
        EXPECT_EQ(w.widgets().btn_monitoring->text(), QStringLiteral("Начать мониторинг"));
        EXPECT_TRUE(w.widgets().label_monitoring_process_in_progress->text().isEmpty());
        EXPECT_TRUE(w.widgets().table->isSortingEnabled());
        EXPECT_EQ(table_rows(), c.rows_kept) << "the rows of stored packets stay";
        EXPECT_TRUE(port_free());
        // The message can reach the window before the thread has finished, so the thread's end is
        // awaited.
        EXPECT_TRUE(wait_until([this] { return no_worker_threads(); }, 5s));
        window.reset();
    }
}

TEST_F(MonitoringTest, FilteringIsRefusedWhileMonitoringRuns)
{
    simulator->add_unit(UNIT, generate_log(5, 2));
    MainWindow& w = monitoring_window();
    const MainWindowUi& ui = w.widgets();
    config_logs(workdir.file(QStringLiteral("logs")));
    press(ui.btn_monitoring);
    ASSERT_TRUE(wait_until([this] { return table_rows() == 5; }, 5s));
    // The code list is refilled at the end of a burst. Without this wait the refill could change
    // the filter's fields and its button in the middle of the checks below.
    ASSERT_TRUE(wait_until([&ui] { return ui.filter_event_code->count() > 0; }, 5s)) << "the burst has ended";
    ui.checkbox_mzo->setChecked(true);
    // If the filter were applied in spite of the refusal, the table would drop from 5 rows to 0,
    // so the row count below tells the two outcomes apart.
    ui.filter_mzo->setText(QStringLiteral("99"));  // would match nothing
    ASSERT_TRUE(ui.btn_filter->isEnabled());
    ModalWatch watch;

    press(ui.btn_filter);

    ASSERT_EQ(watch.boxes.size(), 1);
    EXPECT_EQ(watch.boxes[0].title, QStringLiteral("Ошибка"));
    EXPECT_EQ(watch.boxes[0].text, QStringLiteral("Остановите мониторинг перед началом фильтрации"));
    EXPECT_EQ(table_rows(), 5) << "the table is not touched";
    EXPECT_FALSE(ui.btn_filter->isEnabled());
    EXPECT_TRUE(monitoring_shown_running());
    EXPECT_TRUE(read_text(workdir.file(QStringLiteral("logs/mzo.log"))).contains(QStringLiteral(
        "[WARNING] - Ошибка фильтрации. Необходимо остановить мониториг перед применением фильтров.")));

    // A click in the summary is refused alike and changes nothing: neither
    // the filter's fields nor the view.
    ui.btn_summary->setChecked(true);
    // Takes the fields as plain strings, with checkboxes and the button as "0" or "1", so that two
    // snapshots can be compared as a whole and a mismatch prints readably.
    const auto fields = [&ui] {
        return QStringList{ui.filter_mzo->text(), ui.filter_event_code->currentText(),
                           ui.filter_datetime_from->dateTime().toString(Qt::ISODate),
                           ui.filter_datetime_to->dateTime().toString(Qt::ISODate)} +
               QStringList{QString::number(ui.checkbox_mzo->isChecked()),
                           QString::number(ui.checkbox_event_code->isChecked()),
                           QString::number(ui.checkbox_datetime->isChecked()),
                           QString::number(ui.btn_filter->isEnabled())};
    };
    // Taken after the first refusal, which already disabled the filter button; the snapshot
    // therefore holds that state as the one to be kept.
    const QStringList before = fields();
    const QDateTime moment = QDateTime::fromString(QStringLiteral("2021-03-02T08:00:00"), Qt::ISODate);
    // The summary's signals are emitted directly, which reaches the window's handlers without
    // depending on where the view draws its items.
    const std::function<void()> clicks[] = {
        [&ui] { emit ui.summary_view->unit_chosen(UNIT); },
        [&ui] { emit ui.summary_view->code_chosen(UNIT, 2); },
        [&ui, moment] { emit ui.summary_view->stretch_chosen(UNIT, moment, moment.addSecs(60)); },
    };
    for (const auto& click : clicks) {
        // Cleared for each click, so that a box left by the previous one cannot satisfy the size
        // check.
        watch.boxes.clear();
        click();
        ASSERT_EQ(watch.boxes.size(), 1);
        EXPECT_EQ(watch.boxes[0].text, QStringLiteral("Остановите мониторинг перед началом фильтрации"));
        EXPECT_EQ(fields(), before);
        EXPECT_EQ(ui.views->currentWidget(), ui.summary_view) << "the summary stays shown";
        EXPECT_TRUE(ui.btn_summary->isChecked());
        EXPECT_EQ(table_rows(), 5);
    }
    ui.btn_summary->setChecked(false);
}

// "Остановить мониторинг", and a reading of the unit as soon as the stopped
// worker has ended by itself: the reading's first attempt to open the port
// succeeds, whatever the stop interrupted.
TEST_F(MonitoringTest, AStoppedWorkerLeavesThePortFreeForAReading)
{
    // The first case stops an idle worker with nothing to fetch. The second stops after the first
    // packet of 8 rows, with up to 32 of the 40 events still unread.
    const struct {
        const char* name;
        int unread;
        WorkerTiming timing;
        int rows_before_stop;
    } cases[] = {
        {"during the real 5 s pause", 0, WorkerTiming{}, 0},
        {"during a burst", 40, FAST_TIMING, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simulator->add_unit(UNIT, generate_log(c.unread, 8));
        // Slower replies lengthen each exchange, so the stop is more likely to land inside one.
        simulator->update_faults(UNIT, [](UnitFaults& f) { f.reply_delay_ms = 20; });
        // Requests of the previous round would otherwise satisfy the wait for the first poll at
        // once.
        simulator->clear_requests();
        MainWindow& w = monitoring_window(c.timing);
        press(w.widgets().btn_monitoring);
        if (c.rows_before_stop > 0) {
            // At least, not exactly: another packet may arrive between two looks at the table.
            ASSERT_TRUE(wait_until([this, &c] { return table_rows() >= c.rows_before_stop; }, 10s));
        } else {
            ASSERT_TRUE(wait_until([this] { return requests_to(UNREAD_COUNT_REGISTER) >= 1; }, 5s));
        }
        QTest::qWait(50);  // the count's reply has come: the worker pauses or reads on

        press(w.widgets().btn_monitoring);
        ASSERT_TRUE(wait_until([this] { return no_worker_threads(); }, 10s)) << "the stopped worker ends";
        EXPECT_TRUE(port_free());
        // The delay was meant for the stop alone; the reading that follows runs against a unit
        // without faults.
        simulator->clear_faults(UNIT);

        ReadingMZOWorker* reader = nullptr;
        QStringList signals_seen;
        {
            auto worker = std::make_unique<ReadingMZOWorker>(port, UNIT, std::make_shared<const CodesDictionary>(
                                                                              get_codes_dictionary()),
                                                             DB_FILE_NAME, FAST_TIMING);
            // The pointer is taken before ownership moves into the thread object below. It serves
            // for connecting the signals and must not be used once that object is gone.
            reader = worker.get();
            // The window is the context object, so the lambda runs in the window's thread through
            // its event loop, and the list is never touched from the worker's thread.
            QObject::connect(reader, &ReadingMZOWorker::tx_rx, &w,
                             [&signals_seen](const QString& text) { signals_seen << text; });
            // The status goes into the same list as the traffic, so the comparison also checks
            // that the result comes after the last exchange.
            QObject::connect(reader, &ReadingMZOWorker::mzo_reading_result, &w,
                             [&signals_seen](int, const QString& status) { signals_seen << status; });
            WorkerThread reading(std::move(worker));
            bool finished = false;
            QObject::connect(&reading, &WorkerThread::released, &w, [&finished] { finished = true; });
            reading.start();
            ASSERT_TRUE(wait_until([&finished] { return finished; }, 30s));
        }
        // Connection, identification, initialise, count, then one packet per 8 and its count.
        QStringList expected = QStringList(QVector<QString>(4, QStringLiteral("Tx")).toList());
        // Adding 7 before dividing rounds up: 0 events give 0 packets, and 40 give 47 / 8 = 5. The
        // list is thus 4 + 0 + 1 = 5 entries long in the first case and 4 + 15 + 1 = 20 in the
        // second. All 40 events are expected although monitoring had already taken some of them.
        for (int packet = 0; packet < (c.unread + 7) / 8; ++packet)
            expected << QStringLiteral("Tx") << QStringLiteral("Rx") << QStringLiteral("Tx");
        expected << QStringLiteral("Успешно");
        EXPECT_EQ(signals_seen, expected) << "no attempt was lost to a port still held";
        window.reset();
    }
}

// A unit that stops answering right after a packet (and forgets it, as one
// that restarts): monitoring's worker repeats the packet's acknowledging count
// request, each attempt a 1-s reply timeout. "Остановить мониторинг" in that
// time returns at once and the window goes on handling events; the worker
// finishes the acknowledgement by itself. What the user presses meanwhile
// waits for the port with the waiting dialog: "Считать" then reads the unit,
// the address dialog's "Найти" then scans the line and finds it, "Начать
// мониторинг" then receives the packet again and shows none of its events
// twice, and a close of the window ends the wait and starts nothing.
TEST_F(MonitoringTest, AStopDuringTheAcknowledgementReturnsAtOnceAndWhatFollowsWaitsForThePort)
{
    enum class Then { read, find, monitor, close };
    const struct {
        const char* name;
        Then then;
    } cases[] = {
        {"Считать", Then::read},
        {"Найти", Then::find},
        {"Начать мониторинг", Then::monitor},
        {"the window closes during the wait", Then::close},
    };
    // The unit begins with the first five events; the last two are held back for the case that
    // starts monitoring again.
    const std::vector<UnitEvent> log = generate_log(7, 21);
    const QString waiting = QStringLiteral("Загрузка: Подождите, мониторинг завершает обмен с МЗО-И");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log checks at the end of the round search from the beginning of the file, so
        // messages of the previous case must be gone.
        QFile::remove(workdir.file(QStringLiteral("logs/mzo.log")));
        config_logs(workdir.file(QStringLiteral("logs")));
        MainWindow& w = window_with_a_failing_acknowledgement(std::vector<UnitEvent>(log.begin(), log.begin() + 5));
        const MainWindowUi& ui = w.widgets();
        ModalWatch watch;
        DialogAnswerer answerer;
        answerer.on_adresses = [](SelectMZOAdressDialog& dialog) {
            type_adresses_and_apply(dialog, QStringLiteral("1"));
        };

        press(ui.btn_monitoring);
        // One packet requested and at least one count request after it: from here the worker is in
        // the acknowledgement, which is where the stop has to strike.
        ASSERT_TRUE(wait_until(
            [this] { return requests_to(DATA_PACKET_REGISTER) == 1 && counts_after_last_packet(*simulator) >= 1; },
            10s));
        // Fetched while monitoring runs, when the window has a single worker thread as its child;
        // after the stop the object may disappear at any time.
        auto* stopped = w.findChild<WorkerThread*>();
        ASSERT_NE(stopped, nullptr);
        bool end_announced = false;
        QObject::connect(stopped, &WorkerThread::released, &w, [&end_announced] { end_announced = true; });

        // The duration is printed and not checked, as it depends on the machine. What is checked
        // instead is that the worker had neither ended nor used up its attempts when the stop
        // returned.
        QElapsedTimer stop_clock;
        stop_clock.start();
        press(ui.btn_monitoring);
        const qint64 stop_ms = stop_clock.elapsed();
        std::cout << "[ stop     ] during the acknowledgement (" << c.name << "): the stop took " << stop_ms
                  << " ms\n";
        EXPECT_FALSE(monitoring_shown_running());
        EXPECT_FALSE(end_announced) << "the stop returned before the worker's end";
        EXPECT_LT(counts_after_last_packet(*simulator), std::size_t(CONNECTION_ATTEMPTS_COUNT))
            << "the acknowledgement was still under way";
        // -1 means that the timer has not fired yet. The timer runs only if the window's event
        // loop turns, and it then records how many workers are still on the line.
        int on_line_meanwhile = -1;
        QTimer::singleShot(0, &w, [this, &on_line_meanwhile] { on_line_meanwhile = worker_threads_on_line(); });
        ASSERT_TRUE(wait_until([&on_line_meanwhile] { return on_line_meanwhile >= 0; }, 5s));
        EXPECT_EQ(on_line_meanwhile, 1) << "the window handles events while the worker acknowledges";

        // Count, packet, then one count request per acknowledgement attempt. The list is written
        // out for three attempts and has to follow CONNECTION_ATTEMPTS_COUNT if that changes.
        const QList<int> monitoring_requests{UNREAD_COUNT_REGISTER, DATA_PACKET_REGISTER, UNREAD_COUNT_REGISTER,
                                             UNREAD_COUNT_REGISTER, UNREAD_COUNT_REGISTER};
        switch (c.then) {
        case Then::read:
            press(ui.btn_start_reading);  // returns when the reading run is over
            EXPECT_TRUE(end_announced);
            EXPECT_EQ(watch.waiting_dialogs, QStringList{waiting});
            ASSERT_EQ(answerer.seen.size(), 3) << answerer.seen.join(QStringLiteral("; ")).toStdString();
            EXPECT_EQ(answerer.seen.first(), QStringLiteral("progress: Адрес МЗО-И: 1"));
            ASSERT_EQ(answerer.result_rows.size(), 1);
            EXPECT_EQ(answerer.result_rows[0][3], QStringLiteral("Успешно"));
            // Monitoring had already stored these five events; 5 and not 10 shows that the reading
            // left no second copies.
            EXPECT_EQ(count_events(*store), 5);
            EXPECT_EQ(table_rows(), 5);
            EXPECT_EQ(registers_requested(*simulator),
                      monitoring_requests + QList<int>({UNIT_TYPE_REGISTER, INITIALIZE_REGISTER,
                                                        UNREAD_COUNT_REGISTER, DATA_PACKET_REGISTER,
                                                        UNREAD_COUNT_REGISTER}))
                << "the acknowledgement made all its attempts before the reading began";
            break;
        case Then::find: {
            // The scan stops once the second address is asked: unit 1 is found by then.
            QString found;
            // Replaces the answer set at the top of the round. The lambda writes to a local
            // variable, which is sound because the press below returns only after the dialog has
            // closed.
            answerer.on_adresses = [&found](SelectMZOAdressDialog& dialog) {
                QObject::connect(&dialog.line_scan, &LineScanController::asking, &dialog,
                                 [&dialog](int, int number, int) {
                                     if (number == 2)
                                         dialog.btn_stop_scan->click();
                                 });
                dialog.btn_find->click();  // returns once the scan has started
                // The label is read once the scan is idle, since its final text, with the note
                // about the interruption, belongs to the end of the scan.
                EXPECT_TRUE(wait_until([&dialog] { return dialog.line_scan.is_idle(); }, 10s));
                found = dialog.label_scan_found->text();
                dialog.reject();
            };
            press(ui.btn_start_reading);  // returns when the address dialog has closed
            EXPECT_TRUE(end_announced);
            EXPECT_EQ(watch.waiting_dialogs, QStringList{waiting});
            EXPECT_TRUE(found.startsWith(QStringLiteral("Найдены МЗО-И: 1\nПоиск прерван: "))) << found.toStdString();
            const QList<int> registers = registers_requested(*simulator);
            // Only the beginning is compared: how many requests the scan makes before its stop
            // takes effect is not fixed.
            EXPECT_EQ(registers.mid(0, monitoring_requests.size()), monitoring_requests)
                << "the acknowledgement made all its attempts before the scan began";
            // value gives 0 past the end of the list, so a scan that sent nothing fails the check
            // and does not read out of range.
            EXPECT_EQ(registers.value(monitoring_requests.size()), UNIT_TYPE_REGISTER);
            EXPECT_TRUE(answerer.seen.filter(QStringLiteral("progress")).isEmpty()) << "no reading";
            EXPECT_EQ(count_events(*store), 5);
            break;
        }
        case Then::monitor: {
            press(ui.btn_monitoring);  // returns once the new worker has started
            EXPECT_TRUE(end_announced);
            EXPECT_TRUE(monitoring_shown_running());
            EXPECT_EQ(watch.waiting_dialogs, QStringList{waiting});
            simulator->append_event(UNIT, log[5]);
            simulator->append_event(UNIT, log[6]);
            // Five events sent again plus the two new ones make 7; the repeated packet has to be
            // delivered before the new events can complete the number.
            ASSERT_TRUE(wait_until([this] { return simulator->delivered_entries(UNIT) == 7; }, 10s));
            ASSERT_TRUE(wait_until(
                [this, &ui] {
                    // The expected number is read from the store at each look, so the wait ends
                    // when the label has caught up with whatever was stored.
                    return ui.label_count_of_log_entries->text() ==
                           QStringLiteral("Количество записей: %1").arg(count_events(*store));
                },
                5s))
                << "the burst has ended";
            EXPECT_EQ(numbers_shown(), (QList<qint64>{7, 6, 5, 4, 3, 2, 1})) << "no event twice in the table";
            QList<qint64> stored_numbers;
            for (const Event& event : get_all_events(*store))
                stored_numbers << event.number;
            EXPECT_EQ(stored_numbers, (QList<qint64>{1, 2, 3, 4, 5, 6, 7})) << "no event twice in the store";
            press(ui.btn_monitoring);
            break;
        }
        case Then::close:
            // The window is closed from within the wait, while the press below is still on the
            // stack. That press has to return without going on to the reading.
            watch.on_waiting_dialog = [this](DownloadingMessageDialog&) { window->close(); };
            press(ui.btn_start_reading);
            EXPECT_EQ(watch.waiting_dialogs, QStringList{waiting});
            EXPECT_TRUE(answerer.seen.isEmpty()) << "no reading started";
            // This message would show that a reading had got as far as emptying the store, and
            // with it the events that monitoring saved.
            EXPECT_FALSE(read_text(workdir.file(QStringLiteral("logs/mzo.log"))).contains(QStringLiteral("База данных очищена")));
            // From here on w, ui and stopped refer to destroyed objects. What follows the switch
            // uses the watch and the log file, and the reset at the end of the round finds nothing
            // left to destroy.
            window.reset();  // the worker finishes its acknowledgement first
            EXPECT_TRUE(port_free());
            EXPECT_EQ(registers_requested(*simulator), monitoring_requests)
                << "all the acknowledgement's attempts, nothing of a reading";
            EXPECT_EQ(count_events(*store), 5);
            break;
        }
        EXPECT_TRUE(watch.boxes.isEmpty()) << watch.boxes.value(0).text.toStdString();

        // The log tells what happened to the packet, and claims no success.
        const QString text = read_text(workdir.file(QStringLiteral("logs/mzo.log")));
        // The position serves as the reference for the messages below, each of which has to come
        // after the failed acknowledgement.
        const int unacknowledged = text.indexOf(QStringLiteral("[WARNING] - МЗО-И не подтвердил получение пакета"));
        EXPECT_GE(unacknowledged, 0);
        EXPECT_GT(text.indexOf(QStringLiteral("[WARNING] - Чтение непрочитанных событий прервано: мониторинг "
                                              "остановлен, последний обмен с МЗО-И завершился ошибкой")),
                  unacknowledged);
        const int success = text.indexOf(QStringLiteral("Все непрочитанные события успешно получены."));
        // Only a new monitoring run fetches the packet once more and can report it as repeated; in
        // the other cases no success message may appear at all.
        if (c.then == Then::monitor) {
            EXPECT_GT(text.indexOf(QStringLiteral("[INFO] - МЗО-И передал повторно неподтвержденные события (5)")),
                      unacknowledged);
            EXPECT_GT(success, unacknowledged) << "only the new monitoring's bursts succeed";
        } else {
            EXPECT_EQ(success, -1);
        }
        window.reset();
    }
}

// A stopped worker still finishing its packet (its acknowledgement failing
// through all its attempts) sends that packet's rows late. An import or a
// filter pressed meanwhile waits for them: afterwards the table shows exactly
// the events the store holds (or those of them that the filter selects).
TEST_F(MonitoringTest, RowsOfAStoppedWorkerNeverReachTheTableAfterAnImportOrAFilter)
{
    enum class Then { import, filter };
    const struct {
        const char* name;
        Then then;
    } cases[] = {
        {"Загрузить из файла", Then::import},
        {"Фильтровать", Then::filter},
    };
    const std::vector<UnitEvent> log = generate_log(5, 21);
    // Numbered 1 to 3 while the unit holds five events, so rows of the stopped worker that slip in
    // after the import change the comparison below.
    workdir.write_file(QStringLiteral("импорт.txt"), export_file({export_line(1), export_line(2), export_line(3)}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow& w = window_with_a_failing_acknowledgement(log);
        const MainWindowUi& ui = w.widgets();
        FileChooser chooser;
        // Answers with the prepared path, so the import runs without a file dialog.
        chooser.get_open_file_name = [this](QWidget*, const QString&, const QString&, const QString&) {
            return workdir.file(QStringLiteral("импорт.txt"));
        };
        w.set_file_chooser(chooser);
        ModalWatch watch;

        press(ui.btn_monitoring);
        ASSERT_TRUE(wait_until(
            [this] { return requests_to(DATA_PACKET_REGISTER) == 1 && counts_after_last_packet(*simulator) >= 1; },
            10s));
        press(ui.btn_monitoring);
        // These two checks establish the situation under test: the packet is in the store, but its
        // rows have not reached the table. If either fails, the rest of the round would prove
        // nothing.
        ASSERT_EQ(count_events(*store), 5) << "the packet is stored";
        ASSERT_EQ(table_rows(), 0) << "its rows are still on their way";
        if (c.then == Then::import) {
            press(ui.btn_download_from_file);  // returns once the import has ended
        } else {
            ASSERT_TRUE(ui.btn_filter->isEnabled());
            ui.checkbox_mzo->setChecked(true);
            // The address is taken from the log itself, so the filter matches at least the first
            // event and the expected list is not empty.
            ui.filter_mzo->setText(QString::number(log[0].mzo));
            press(ui.btn_filter);
        }
        ASSERT_TRUE(wait_until([this] { return no_worker_threads(); }, 10s)) << "the stopped worker has ended";
        // Delivers whatever the worker had still queued for the window, so late rows would be in
        // the table before it is compared.
        QCoreApplication::processEvents();

        QList<qint64> stored_numbers;
        for (const Event& event : get_all_events(*store)) {
            if (c.then == Then::import || event.mzo == log[0].mzo)
                stored_numbers << event.number;
        }
        // The table has its own order, so its numbers are sorted before the comparison. Lists are
        // compared and not sets, so an event shown twice is noticed.
        QList<qint64> shown = numbers_shown();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, stored_numbers) << "the table shows the store's events, each once";
        if (c.then == Then::import) {
            EXPECT_EQ(stored_numbers, (QList<qint64>{1, 2, 3}));
        }
        // Only the first dialog is checked, since the action itself may show one of its own. value
        // gives an empty string if there was none, which fails the comparison without reading out
        // of range.
        EXPECT_EQ(watch.waiting_dialogs.value(0),
                  QStringLiteral("Загрузка: Подождите, мониторинг завершает обмен с МЗО-И"))
            << "first the wait for the stopped worker";
        window.reset();
    }
}

// Starting and stopping 50 times: never two workers on the line (a start
// right after a stop waits for the stopped worker's end), no failure, and
// afterwards no thread, worker or open port left behind.
TEST_F(MonitoringTest, FiftyStartsAndStopsLeaveNothingBehind)
{
    simulator->add_unit(UNIT, {});
    MainWindow& w = monitoring_window();
    ModalWatch watch;
    const QString tasks = QStringLiteral("/proc/self/task");
    const QString files = QStringLiteral("/proc/self/fd");
    // One round first: the thread pools and lazily opened files of a first run.
    press(w.widgets().btn_monitoring);
    ASSERT_TRUE(wait_until([this] { return requests_to(UNREAD_COUNT_REGISTER) >= 1; }, 5s));
    press(w.widgets().btn_monitoring);
    ASSERT_TRUE(wait_until([this] { return no_worker_threads(); }, 5s));
    // The baseline is taken after the first worker has ended; counted earlier, it would include
    // that worker's thread and hide one left behind later.
    const int threads_before = entries_in(tasks);
    const int files_before = entries_in(files);

    for (int cycle = 0; cycle < 50; ++cycle) {
        SCOPED_TRACE(cycle);
        // Requests add up over the cycles, so each cycle compares with the number seen before its
        // own start; a fixed number would be reached for good after the first few.
        const std::size_t polls = requests_to(UNREAD_COUNT_REGISTER);
        press(w.widgets().btn_monitoring);
        ASSERT_TRUE(monitoring_shown_running());
        ASSERT_LE(worker_threads_on_line(), 1);
        // Stops at every stage: before the worker ran, while it opened the
        // port, during a request, during the pause between polls.
        if (cycle % 3 == 1) {
            // The wait varies from 0 to 6 ms: cycles 1, 4, 7 and 10 wait 1, 4, 0 and 3 ms. Cycles
            // divisible by 3 skip both branches and stop at once.
            QTest::qWait(cycle % 7);
        } else if (cycle % 3 == 2) {
            ASSERT_TRUE(wait_until([this, polls] { return requests_to(UNREAD_COUNT_REGISTER) > polls; }, 5s));
        }
        press(w.widgets().btn_monitoring);
        ASSERT_FALSE(monitoring_shown_running());
    }

    ASSERT_TRUE(wait_until([this] { return no_worker_threads(); }, 5s)) << "every worker and thread released";
    EXPECT_TRUE(port_free());
    EXPECT_TRUE(watch.boxes.isEmpty()) << watch.boxes.value(0).text.toStdString();
    // The system can list a finished thread for a moment longer, so this is awaited. Fewer threads
    // than before are accepted, as idle pool threads may expire meanwhile.
    EXPECT_TRUE(wait_until([&] { return entries_in(tasks) <= threads_before; }, 5s))
        << entries_in(tasks) << " threads, " << threads_before << " before";
    EXPECT_LE(entries_in(files), files_before) << "no port or database file left open";
}

}  // namespace

#endif  // Q_OS_UNIX
