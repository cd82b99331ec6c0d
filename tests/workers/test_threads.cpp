// The device workers run as the main window runs them (own QThread, started →
// run, queued signals to an object in this thread) against the simulated unit
// over a real pseudo-terminal, storing into a real sqlite.db.
#include <QtGlobal>

// The simulated unit needs a pseudo-terminal, which exists on Unix only.
#ifdef Q_OS_UNIX

#include "store/crud.h"
#include "core/events_codes.h"
#include "core/exceptions.h"
#include "workers/threads.h"
#include "logs_configs.h"
#include "device/ports.h"
#include "simulator.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"
#include "unit_log.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>

using namespace std::chrono_literals;

// Readable failure output for the recorded signal lists.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

constexpr int UNIT = 1;
const WorkerTiming FAST{50ms, 100ms};
const QString TX_SIGNAL = QStringLiteral("tx_rx(Tx)");
const QString RX_SIGNAL = QStringLiteral("tx_rx(Rx)");

QString shown(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString shown(int value) { return QString::number(value); }
QString shown(const QString& value) { return value; }
QString shown(const Event& event) { return QString::number(event.number); }

QString call(const QString& name, const QStringList& args) { return name + '(' + args.join(',') + ')'; }
QStringList repeated(const QString& entry, int times) { return QStringList(QVector<QString>(times, entry).toList()); }
QStringList rows(qint64 first_number, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << call(QStringLiteral("new_table_row"), {QString::number(first_number + i)});
    return list;
}

// One worker in its own thread. Every signal is recorded, in emission order,
// as "name(args)" through queued connections, the way the window receives it.
class WorkerRun {
public:
    explicit WorkerRun(std::unique_ptr<MonitoringWorker> worker) : worker_(std::move(worker))
    {
        MonitoringWorker* w = worker_.get();
        record(w, &MonitoringWorker::update_total_events_count, "update_total_events_count");
        record(w, &MonitoringWorker::data_rec_trans, "data_rec_trans");
        record(w, &MonitoringWorker::tx_rx, "tx_rx");
        record(w, &MonitoringWorker::reading_error, "reading_error");
        record(w, &MonitoringWorker::event_code_filter_update, "event_code_filter_update");
        record(w, &MonitoringWorker::show_downloading_dialog, "show_downloading_dialog");
        record(w, &MonitoringWorker::set_sorting_enable, "set_sorting_enable");
        if (auto* reader = qobject_cast<ReadingMZOWorker*>(w)) {
            record(w, &MonitoringWorker::new_table_row, "base new_table_row");  // must stay silent
            record(reader, &ReadingMZOWorker::new_table_row, "new_table_row");
            record(reader, &ReadingMZOWorker::exit_thread_after_finish, "exit_thread_after_finish");
            record(reader, &ReadingMZOWorker::progressbar_update, "progressbar_update");
            record(reader, &ReadingMZOWorker::total_events_count, "total_events_count");
            record(reader, &ReadingMZOWorker::mzo_reading_result, "mzo_reading_result");
            record(reader, &ReadingMZOWorker::cancel_all_mzo_reading, "cancel_all_mzo_reading");
        } else {
            record(w, &MonitoringWorker::new_table_row, "new_table_row");
        }
        w->moveToThread(&thread_);
        QObject::connect(&thread_, &QThread::started, w, &MonitoringWorker::run);
        // Connected after run, so it runs once run has returned.
        QObject::connect(&thread_, &QThread::started, w, [this] { thread_.quit(); });
    }

    ~WorkerRun()
    {
        worker_->is_canceled = true;
        thread_.quit();
        thread_.wait();
    }

    MonitoringWorker& worker() { return *worker_; }

    // `action` gets the signal's arguments in the worker's thread, right when
    // the signal is emitted, before the worker goes on.
    template <typename Sender, typename Base, typename... Args, typename Action>
    void on(Sender* sender, void (Base::*signal)(Args...), Action action)
    {
        QObject::connect(sender, signal, sender, [action](Args... args) { action(args...); }, Qt::DirectConnection);
    }

    void start() { thread_.start(); }

    // Waits until run has returned and every queued signal has arrived.
    bool finish(std::chrono::milliseconds timeout = 30s)
    {
        const bool finished = thread_.wait(static_cast<unsigned long>(timeout.count()));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return finished;
    }

    // Lets queued signals arrive while the worker keeps running.
    void deliver_for(std::chrono::milliseconds duration) { QTest::qWait(int(duration.count())); }

    QStringList sequence;
    QList<Event> emitted_rows;

private:
    template <typename Sender, typename Base, typename... Args>
    void record(Sender* sender, void (Base::*signal)(Args...), const char* name)
    {
        const QString signal_name = QString::fromLatin1(name);
        QObject::connect(
            sender, signal, &receiver_,
            [this, signal_name](Args... args) {
                sequence << call(signal_name, {shown(args)...});
                (remember_row(args), ...);
            },
            Qt::QueuedConnection);
    }
    template <typename T>
    void remember_row(const T&) {}
    void remember_row(const Event& event) { emitted_rows << event; }

    std::unique_ptr<MonitoringWorker> worker_;
    QObject receiver_;
    QThread thread_;
};

// A unit on a pseudo-terminal reached through a symbolic link, so that a test
// can make the port vanish; the link is the one extra port the system lists.
class WorkerTest : public ::testing::Test {
protected:
    WorkerTest() : simulator(sim_options(workdir))
    {
        qputenv(EXTRA_PORTS_ENV, simulator.port_name().toLocal8Bit());
        open_store();  // creates the tables
        simulator.start();
    }
    ~WorkerTest() override { qunsetenv(EXTRA_PORTS_ENV); }

    static MzoSimulator::Options sim_options(const TempWorkdir& dir)
    {
        MzoSimulator::Options options;
        options.link_path = dir.file(QStringLiteral("ttyMZO"));
        return options;
    }

    std::unique_ptr<ReadingMZOWorker> reader(WorkerTiming timing = FAST)
    {
        return std::make_unique<ReadingMZOWorker>(simulator.port_name(), UNIT, codes, timing);
    }
    std::unique_ptr<MonitoringWorker> monitor(WorkerTiming timing = FAST)
    {
        return std::make_unique<MonitoringWorker>(simulator.port_name(), codes, timing);
    }

    QList<Event> stored()
    {
        Session session = get_session();
        return get_all_events(session);
    }
    void clear_store()
    {
        Session session = get_session();
        clear_events_db(session);
    }
    // Every emitted row is a stored event and every stored event was emitted.
    void expect_rows_match_store(const WorkerRun& run)
    {
        const QList<Event> in_store = stored();
        ASSERT_EQ(run.emitted_rows.size(), in_store.size());
        for (int i = 0; i < in_store.size(); ++i) {
            EXPECT_EQ(run.emitted_rows[i].id, in_store[i].id);
            EXPECT_EQ(run.emitted_rows[i].number, in_store[i].number);
            EXPECT_EQ(run.emitted_rows[i].description, in_store[i].description);
        }
    }


    // The worker gave its port back, whatever way it ended.
    void expect_port_released() { EXPECT_TRUE(port_is_usable(simulator.slave_path())); }

    TempWorkdir workdir;
    const std::shared_ptr<const CodesDictionary> codes =
        std::make_shared<const CodesDictionary>(get_codes_dictionary());
    MzoSimulator simulator;
};

QStringList reading_start(int total)
{
    return QStringList{call("total_events_count", {"0"})} + repeated(TX_SIGNAL, 4) +
           QStringList{call("total_events_count", {QString::number(total)})};
}

// One packet of a whole-log reading: `requested` events asked for, `delivered`
// rows emitted from `first_number` on.
QStringList reading_packet(int requested, qint64 first_number)
{
    const QString n = QString::number(requested);
    return QStringList{TX_SIGNAL, call("data_rec_trans", {n, "0"}), RX_SIGNAL, call("data_rec_trans", {"0", n}),
                       call("progressbar_update", {"true"}), TX_SIGNAL} +
           rows(first_number, requested);
}

QStringList monitoring_packet(int requested, qint64 first_number)
{
    const QString n = QString::number(requested);
    return QStringList{TX_SIGNAL, call("data_rec_trans", {n, "0"}), RX_SIGNAL, call("data_rec_trans", {"0", n}),
                       TX_SIGNAL} +
           rows(first_number, requested);
}

QStringList reading_end(const QString& status, bool canceled)
{
    return {call("mzo_reading_result", {QString::number(UNIT), status}),
            call("exit_thread_after_finish", {shown(canceled)})};
}

QStringList reading_failure(const QString& message)
{
    return {call("cancel_all_mzo_reading", {"true"}),
            call("mzo_reading_result", {QString::number(UNIT), READING_STATUS_ERROR}),
            call("reading_error", {message})};
}

QStringList monitoring_failure(const QString& message)
{
    return {call("update_total_events_count", {"true"}), call("show_downloading_dialog", {"false"}),
            call("set_sorting_enable", {"true"}), call("reading_error", {message})};
}

QString read_log_file(const TempWorkdir& dir)
{
    QFile file(dir.file(QStringLiteral("logs/mzo.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

TEST_F(WorkerTest, ReadingSignalSequences)
{
    const struct {
        const char* name;
        int log_length;
        std::function<void(WorkerRun&, MzoSimulator&)> arrange;
        QStringList expected;
    } cases[] = {
        {"log of 10", 10, {},
         reading_start(10) + reading_packet(8, 1) + reading_packet(2, 9) + reading_end(READING_STATUS_SUCCESS, false)},
        {"empty log", 0, {}, reading_start(0) + reading_end(READING_STATUS_SUCCESS, false)},
        {"packet answered at the third attempt", 3,
         [](WorkerRun&, MzoSimulator& sim) {
             sim.update_faults(UNIT, [](UnitFaults& f) {
                 f.fail_next = 2;
                 f.fail_exception = 4;
                 f.fail_register = DATA_PACKET_REGISTER;
             });
         },
         reading_start(3) + QStringList{TX_SIGNAL} + repeated(call("data_rec_trans", {"3", "0"}), 2) +
             reading_packet(3, 1).mid(1) + reading_end(READING_STATUS_SUCCESS, false)},
        {"silent unit", 10,
         [](WorkerRun&, MzoSimulator& sim) { sim.update_faults(UNIT, [](UnitFaults& f) { f.silent = true; }); },
         QStringList{call("total_events_count", {"0"})} + repeated(TX_SIGNAL, 4) +
             QStringList{call("mzo_reading_result", {"1", READING_STATUS_NO_LINK}),
                         call("reading_error", {MZO_READING_ERROR_MSG})}},
        {"port vanishes before a packet", 10,
         [](WorkerRun& run, MzoSimulator& sim) {
             auto* reader = qobject_cast<ReadingMZOWorker*>(&run.worker());
             run.on(reader, &ReadingMZOWorker::total_events_count, [&sim](int count) {
                 if (count == 0)
                     return;  // not read yet
                 sim.remove_link();
                 sim.update_faults(UNIT, [](UnitFaults& f) { f.silent = true; });
             });
         },
         reading_start(10) + QStringList{TX_SIGNAL} + repeated(call("data_rec_trans", {"8", "0"}), 3) +
             reading_failure(PORT_CONNECTION_ERROR_MSG)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_store();
        simulator.add_unit(UNIT, generate_log(c.log_length, 11));
        WorkerRun run(reader());
        if (c.arrange)
            c.arrange(run, simulator);
        run.start();
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(run.sequence, c.expected);
        expect_rows_match_store(run);
        expect_port_released();
    }
}

TEST_F(WorkerTest, ReadingCancelTakesEffectBetweenSteps)
{
    const struct {
        const char* name;
        std::function<void(WorkerRun&)> arrange;
        QStringList expected;
        int packets_delivered;
        bool sends_requests = true;
    } cases[] = {
        {"before the client is opened", [](WorkerRun& run) { run.worker().is_canceled = true; },
         QStringList{call("total_events_count", {"0"})} + reading_end(READING_STATUS_CANCELED, true), 0, false},
        {"after the count",
         [](WorkerRun& run) {
             MonitoringWorker* w = &run.worker();
             run.on(qobject_cast<ReadingMZOWorker*>(w), &ReadingMZOWorker::total_events_count, [w](int count) {
                 if (count > 0)
                     w->is_canceled = true;
             });
         },
         reading_start(20) + reading_end(READING_STATUS_CANCELED, true), 0},
        {"while a packet is under way",
         [](WorkerRun& run) {
             MonitoringWorker* w = &run.worker();
             run.on(w, &MonitoringWorker::tx_rx, [w](const QString& text) {
                 if (text == RX)
                     w->is_canceled = true;
             });
         },
         reading_start(20) + reading_packet(8, 1) + reading_end(READING_STATUS_CANCELED, true), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_store();
        simulator.add_unit(UNIT, generate_log(20, 5));
        simulator.clear_requests();
        WorkerRun run(reader());
        c.arrange(run);
        run.start();
        ASSERT_TRUE(run.finish());

        EXPECT_EQ(run.sequence, c.expected);
        EXPECT_EQ(!simulator.requests().empty(), c.sends_requests);
        // Every packet the unit counts as delivered is stored, and nothing more.
        EXPECT_EQ(simulator.acknowledged_packets(UNIT), c.packets_delivered);
        EXPECT_EQ(stored().size(), 8 * c.packets_delivered);
        EXPECT_EQ(simulator.unread_count(UNIT), 20 - 8 * c.packets_delivered);
        expect_rows_match_store(run);
        expect_port_released();
    }
}

TEST_F(WorkerTest, ReadingFailureOnStoringAPacketKeepsEarlierPackets)
{
    const qint64 unknown_code = 9999;
    ASSERT_FALSE(codes->contains(unknown_code));
    const auto failed_second_packet = [](const QString& message) {
        return reading_start(20) + reading_packet(8, 1) + QStringList{TX_SIGNAL, call("data_rec_trans", {"8", "0"})} +
               reading_failure(message);
    };
    const struct {
        const char* name;
        std::function<void(MzoSimulator&, WorkerTiming&)> arrange;
        QStringList expected;
        int stored_events;
    } cases[] = {
        {"impossible date",
         [](MzoSimulator& sim, WorkerTiming&) {
             sim.update_faults(UNIT, [](UnitFaults& f) { f.impossible_date_at = 10; });
         },
         failed_second_packet(RECORD_DECODING_ERROR_MSG), 8},
        {"event code missing from the message files",
         [](MzoSimulator& sim, WorkerTiming&) {
             std::vector<UnitEvent> log = generate_log(20, 5);
             log[12].event_code = unknown_code;
             sim.add_unit(UNIT, log);
         },
         failed_second_packet(MISSING_EVENT_CODE_ERROR_MSG.arg(unknown_code).arg(PVN_MESSAGES_FILE, MZO_MESSAGES_FILE)),
         8},
        {"store without its event table",
         [](MzoSimulator&, WorkerTiming& timing) { timing.db_path = QStringLiteral("other.db"); },
         reading_start(20) + QStringList{TX_SIGNAL, call("data_rec_trans", {"8", "0"})} +
             reading_failure(DATABASE_ERROR_MSG),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_store();
        simulator.add_unit(UNIT, generate_log(20, 5));
        WorkerTiming timing = FAST;
        c.arrange(simulator, timing);
        WorkerRun run(reader(timing));
        run.start();
        ASSERT_TRUE(run.finish());

        EXPECT_EQ(run.sequence, c.expected);
        EXPECT_EQ(stored().size(), c.stored_events);
        expect_rows_match_store(run);
        expect_port_released();
    }
    // The message names the code and both files.
    const QString missing_code_message =
        worker_error_message(std::make_exception_ptr(MissingEventCodeError(unknown_code)));
    for (const QString& part : {QStringLiteral("9999"), PVN_MESSAGES_FILE, MZO_MESSAGES_FILE})
        EXPECT_TRUE(missing_code_message.contains(part)) << part.toStdString();
}

// A count request that fails three times: the port list decides whose fault it was.
TEST_F(WorkerTest, MonitoringFailureIsClassifiedByThePortList)
{
    const QString port_log = QStringLiteral("Ошибка подключения к порту. Код ошибки: \n ");
    const QString unit_log = QStringLiteral(
        "Ошибка чтения при попытке получить количество непрочитанных событий, МЗО-И не отвечает.Код ошибки: \n ");
    const struct {
        const char* name;
        bool port_exists;
        bool link_vanishes;
        WorkerTiming timing;
        QStringList expected;
        QString log_text;
    } cases[] = {
        {"port cannot be opened", false, false, FAST,
         repeated(TX_SIGNAL, 3) + monitoring_failure(PORT_CONNECTION_ERROR_MSG), port_log},
        {"unit fails, port listed plainly", true, false, WorkerTiming{},  // the real 1 s pause
         repeated(TX_SIGNAL, 4) + monitoring_failure(MZO_READING_ERROR_MSG), unit_log},
        {"unit fails, port gone", true, true, FAST,
         repeated(TX_SIGNAL, 4) + monitoring_failure(PORT_CONNECTION_ERROR_MSG), port_log},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(workdir.file(QStringLiteral("logs/mzo.log")));
        config_logs(workdir.file(QStringLiteral("logs")));
        simulator.add_unit(UNIT, generate_log(3, 2));
        simulator.update_faults(UNIT, [](UnitFaults& f) {
            f.fail_next = 3;
            f.fail_exception = 4;
            f.fail_register = UNREAD_COUNT_REGISTER;
        });
        simulator.clear_requests();
        const QString port = c.port_exists ? simulator.port_name() : workdir.file(QStringLiteral("no-such-port"));
        WorkerRun run(std::make_unique<MonitoringWorker>(port, codes, c.timing));
        if (c.link_vanishes) {
            auto announcements = std::make_shared<int>(0);
            run.on(&run.worker(), &MonitoringWorker::tx_rx, [this, announcements](const QString&) {
                if (++*announcements == 2)  // the port is open, the first count request is next
                    simulator.remove_link();
            });
        }
        run.start();
        ASSERT_TRUE(run.finish());

        EXPECT_EQ(run.sequence, c.expected);
        const QString log = read_log_file(workdir);
        const int record = log.indexOf(QStringLiteral("[ERROR] - ") + c.log_text);
        ASSERT_GE(record, 0) << log.toStdString();
        const int text_start = record + 10 + c.log_text.size();
        EXPECT_FALSE(log.mid(text_start, log.indexOf('"', text_start) - text_start).trimmed().isEmpty())
            << "the underlying failure's text follows";
        EXPECT_TRUE(stored().isEmpty());
        if (c.port_exists) {
            const auto counts = simulator.requests_to(UNREAD_COUNT_REGISTER);
            ASSERT_EQ(counts.size(), 3u);
            if (c.timing.attempt_pause == 1000ms) {
                for (std::size_t i = 1; i < counts.size(); ++i)
                    EXPECT_GE(counts[i].time - counts[i - 1].time, 900ms);
            }
            expect_port_released();
        }
    }
}

// Monitoring bursts, stopped at their end so that the whole sequence is known.
TEST_F(WorkerTest, MonitoringBurstSequences)
{
    for (int unread : {3, 40, 41}) {
        SCOPED_TRACE(unread);
        clear_store();
        simulator.add_unit(UNIT, generate_log(unread, 9));
        WorkerRun run(monitor());
        MonitoringWorker* w = &run.worker();
        run.on(w, &MonitoringWorker::event_code_filter_update, [w](bool) { w->is_canceled = true; });
        run.start();
        ASSERT_TRUE(run.finish());

        QStringList expected{TX_SIGNAL, TX_SIGNAL, call("set_sorting_enable", {"false"})};
        if (unread > 40)
            expected << call("show_downloading_dialog", {"true"});
        for (int first = 1; first <= unread; first += 8)
            expected += monitoring_packet(std::min(8, unread - first + 1), first);
        expected << call("event_code_filter_update", {"true"}) << call("update_total_events_count", {"true"})
                 << call("show_downloading_dialog", {"false"});
        EXPECT_EQ(run.sequence, expected);
        EXPECT_EQ(simulator.unread_count(UNIT), 0);
        expect_rows_match_store(run);
        expect_port_released();
    }
}

TEST_F(WorkerTest, MonitoringFailureDuringABurstClosesTheWaitingDialogFirst)
{
    simulator.add_unit(UNIT, generate_log(45, 4));
    simulator.update_faults(UNIT, [](UnitFaults& f) { f.impossible_date_at = 20; });
    WorkerRun run(monitor());
    run.start();
    ASSERT_TRUE(run.finish());

    const QStringList expected = QStringList{TX_SIGNAL, TX_SIGNAL, call("set_sorting_enable", {"false"}),
                                             call("show_downloading_dialog", {"true"})} +
                                 monitoring_packet(8, 1) + monitoring_packet(8, 9) +
                                 QStringList{TX_SIGNAL, call("data_rec_trans", {"8", "0"})} +
                                 monitoring_failure(RECORD_DECODING_ERROR_MSG);
    EXPECT_EQ(run.sequence, expected);
    EXPECT_EQ(stored().size(), 16);
    expect_rows_match_store(run);
    EXPECT_TRUE(run.worker().is_canceled);
    expect_port_released();
}

TEST_F(WorkerTest, QuietMonitoringOnlyPollsTheCount)
{
    simulator.add_unit(UNIT, {});
    WorkerRun run(monitor());
    run.start();
    ASSERT_TRUE(simulator.wait_for_requests(4, 10s));
    run.worker().is_canceled = true;
    ASSERT_TRUE(run.finish());

    const auto requests = simulator.requests();
    ASSERT_GE(requests.size(), 4u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].function, 3);
        EXPECT_EQ(requests[i].start_register, UNREAD_COUNT_REGISTER);
        if (i > 0) {
            EXPECT_GE(requests[i].time - requests[i - 1].time, 90ms) << "a pause follows every quiet poll";
        }
    }
    // One announcement for the connection, one per poll, nothing else.
    EXPECT_EQ(run.sequence, repeated(TX_SIGNAL, int(requests.size()) + 1));
    expect_port_released();
}

// The real 5 s pause; a stop during it ends the worker with no further request.
TEST_F(WorkerTest, MonitoringStopDuringTheQuietPause)
{
    simulator.add_unit(UNIT, {});
    WorkerRun run(monitor(WorkerTiming{}));
    run.start();
    ASSERT_TRUE(simulator.wait_for_requests(2, 15s));
    run.worker().is_canceled = true;
    ASSERT_TRUE(run.finish());

    const auto requests = simulator.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_GE(requests[1].time - requests[0].time, 4500ms);
    EXPECT_EQ(run.sequence, repeated(TX_SIGNAL, 3));
    expect_port_released();
}

#endif  // Q_OS_UNIX
