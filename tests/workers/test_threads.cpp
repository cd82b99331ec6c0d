// The device workers run as the main window runs them (through WorkerThread,
// queued signals to an object in this thread) against the simulated unit over
// a real pseudo-terminal, storing into a real sqlite.db.
#include <QtGlobal>

// The simulated unit needs a pseudo-terminal, which exists on Unix only.
#ifdef Q_OS_UNIX

#include "store/crud.h"
#include "core/events_codes.h"
#include "core/exceptions.h"
#include "workers/threads.h"
#include "log/logs_configs.h"
#include "device/ports.h"
#include "simulator.h"
#include "support/environment_variable.h"
#include "support/file_contents.h"
#include "support/qt_printers.h"
#include "support/linked_unit.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"
#include "support/worker_run.h"
#include "unit_log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr int UNIT = 1;
// Short pauses to keep the tests quick: 50 ms between attempts and 100 ms between quiet polls,
// where a default WorkerTiming has 1 s and 5 s. Tests that measure a pause or stop inside one pass
// their own timing.
const WorkerTiming FAST{50ms, 100ms};
const QString TX_SIGNAL = QStringLiteral("tx_rx(Tx)");
const QString RX_SIGNAL = QStringLiteral("tx_rx(Rx)");

QStringList repeated(const QString& entry, int times) { return QStringList(QVector<QString>(times, entry).toList()); }
// The table rows expected for `count` events with consecutive numbers: rows(9, 2) stands for
// events 9 and 10. A count of 0 gives an empty list, so the result can be added to a sequence as
// it is.
QStringList rows(qint64 first_number, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << call(QStringLiteral("new_table_row"), {QString::number(first_number + i)});
    return list;
}

// A unit on a pseudo-terminal reached through a symbolic link, so that a test
// can make the port vanish; the link is the one extra port the system lists.
class WorkerTest : public ::testing::Test {
protected:
    WorkerTest() : simulator(linked_unit_options(workdir))
    {
        open_store();  // creates the tables
        // Started once for the whole test; the cases of a table share this simulator and replace
        // its unit through add_unit.
        simulator.start();
    }

    // Builds the worker without starting it, so that a test can connect handlers and set faults
    // first. Only the test of failing storage passes another store path; the fixture's tables
    // exist in DB_FILE_NAME.
    std::unique_ptr<ReadingMZOWorker> reader(WorkerTiming timing = FAST, const QString& store_path = DB_FILE_NAME)
    {
        return std::make_unique<ReadingMZOWorker>(simulator.port_name(), UNIT, codes, store_path, timing);
    }
    // Monitoring is given no unit address, unlike the reader: it gets only the port, the codes,
    // the store and the pauses.
    std::unique_ptr<MonitoringWorker> monitor(WorkerTiming timing = FAST)
    {
        return std::make_unique<MonitoringWorker>(simulator.port_name(), codes, DB_FILE_NAME, timing);
    }

    // Every emitted row is a stored event and every stored event was emitted.
    void expect_rows_match_store(const WorkerRun& run)
    {
        const QList<Event> in_store = stored_events();
        // Stops this helper before the loop could index past the shorter list. It does not stop
        // the calling test, which goes on to its next check with the failure recorded.
        ASSERT_EQ(run.rows.size(), in_store.size());
        for (int i = 0; i < in_store.size(); ++i) {
            EXPECT_EQ(run.rows[i].id, in_store[i].id);
            EXPECT_EQ(run.rows[i].number, in_store[i].number);
            EXPECT_EQ(run.rows[i].description, in_store[i].description);
        }
    }


    // Whether the port can be opened now. Opened by the worker's own name, so
    // that the worker's lock file counts (for root the terminal's exclusive
    // mode does not); by the terminal's path once that name has vanished.
    bool port_opens() const
    {
        const QString name = simulator.port_name();
        return port_is_usable(QFileInfo::exists(name) ? name : simulator.slave_path());
    }
    // The worker gave its port back, whatever way it ended.
    void expect_port_released() { EXPECT_TRUE(port_opens()); }

    // The order of these members matters: the simulator's options are made from `workdir`, and
    // `listed_port` takes its value from the simulator. Destruction runs the other way, so the
    // directory outlives the simulator that has its link there.
    TempWorkdir workdir;
    // Shared with each worker, which uses it from its own thread. The dictionary is const, so this
    // thread can look codes up in it as well without a lock.
    const std::shared_ptr<const CodesDictionary> codes =
        std::make_shared<const CodesDictionary>(get_codes_dictionary());
    MzoSimulator simulator;
    EnvironmentVariable listed_port{EXTRA_PORTS_ENV, simulator.port_name().toLocal8Bit()};
};

// The total is announced as 0 first, then as read. The four Tx between them are one for opening
// the port and one each for the three requests before the first packet: unit type, initialise
// command and unread count.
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
    // The last Tx announces the count request that follows a packet and acknowledges it; the rows
    // come only after that. Six entries therefore precede the rows, and a test whose
    // acknowledgement fails takes them with mid(0, 6).
    return QStringList{TX_SIGNAL, call("data_rec_trans", {n, "0"}), RX_SIGNAL, call("data_rec_trans", {"0", n}),
                       call("progressbar_update", {"true"}), TX_SIGNAL} +
           rows(first_number, requested);
}

// Differs from a packet of a whole-log reading only in having no progressbar_update, so five
// entries, not six, come before the rows.
QStringList monitoring_packet(int requested, qint64 first_number)
{
    const QString n = QString::number(requested);
    return QStringList{TX_SIGNAL, call("data_rec_trans", {n, "0"}), RX_SIGNAL, call("data_rec_trans", {"0", n}),
                       TX_SIGNAL} +
           rows(first_number, requested);
}

// The end of a reading that succeeded or was cancelled. The result comes before the exit signal,
// whose argument tells the two apart: true after a cancel.
QStringList reading_end(const QString& status, bool canceled)
{
    return {call("mzo_reading_result", {QString::number(UNIT), status}),
            call("exit_thread_after_finish", {shown(canceled)})};
}

// The end of a reading that broke off with an error. Unlike reading_end it has no
// exit_thread_after_finish; the first signal calls off the remaining readings instead. A unit that
// never answers ends differently again, with the no-link status and no call to cancel the others.
QStringList reading_failure(const QString& message)
{
    return {call("cancel_all_mzo_reading", {"true"}),
            call("mzo_reading_result", {QString::number(UNIT), READING_STATUS_ERROR}),
            call("reading_error", {message})};
}

// Monitoring undoes what a burst does to the window before it reports: the dialog is closed and
// sorting is on again by the time of reading_error. The same four signals are expected when no
// burst had begun, for example when the port cannot be opened.
QStringList monitoring_failure(const QString& message)
{
    return {call("update_total_events_count", {"true"}), call("show_downloading_dialog", {"false"}),
            call("set_sorting_enable", {"true"}), call("reading_error", {message})};
}

}  // namespace

// Compares the complete signal sequence of a reading with the expected one, so a signal that is
// missing, extra or out of place fails the case. The store and the port are checked after each
// case too.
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
             // Two refusals leave the third attempt to succeed. A packet is announced with a
             // single Tx, but data_rec_trans(3, 0) is repeated at each attempt, so it appears
             // three times: twice from `repeated` and once from the rest of reading_packet.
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
             // Handlers given to run.on are called in the worker's thread while it emits, so what
             // they change is in force before the worker takes its next step.
             run.on(reader, &ReadingMZOWorker::total_events_count, [&sim](int count) {
                 if (count == 0)
                     return;  // not read yet
                 // Removing the link does not close a terminal that is already open, so the unit
                 // is silenced as well to make the packet attempts fail. The failure is then
                 // reported as the port's, because the link is gone by the time it is classified.
                 sim.remove_link();
                 sim.update_faults(UNIT, [](UnitFaults& f) { f.silent = true; });
             });
         },
         reading_start(10) + QStringList{TX_SIGNAL} + repeated(call("data_rec_trans", {"8", "0"}), 3) +
             reading_failure(PORT_CONNECTION_ERROR_MSG)},
        // The packet is stored before its acknowledgement fails: its rows
        // still reach the table, before the failure.
        {"count after a packet fails three times", 20,
         [](WorkerRun& run, MzoSimulator& sim) {
             // Rx comes after the packet is stored and before the count request that acknowledges
             // it. Arming the fault here spares the count at the start of the reading; set
             // earlier, it would end the run before the first packet. Three failures use up all
             // attempts, giving three Tx in a row.
             run.on(&run.worker(), &DeviceWorker::tx_rx, [&sim](const QString& text) {
                 if (text == RX)
                     sim.update_faults(UNIT, [](UnitFaults& f) {
                         f.fail_next = 3;
                         f.fail_exception = 4;
                         f.fail_register = UNREAD_COUNT_REGISTER;
                     });
             });
         },
         reading_start(20) + reading_packet(8, 1).mid(0, 6) + repeated(TX_SIGNAL, 2) + rows(1, 8) +
             reading_failure(MZO_READING_ERROR_MSG)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // expect_rows_match_store compares with everything in the store, so events left by the
        // previous case would count as rows that were not emitted.
        clear_stored_events();
        simulator.add_unit(UNIT, generate_log(c.log_length, 11));
        WorkerRun run(reader());
        // After add_unit, because the faults belong to the unit it puts in place, and before
        // start, so that the handlers are connected when the first signal comes.
        if (c.arrange)
            c.arrange(run, simulator);
        run.start();
        // The sequence and rows are complete only once the run has finished, so the comparisons
        // wait for it, and a run that does not end stops the test here.
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(run.sequence, c.expected);
        expect_rows_match_store(run);
        expect_port_released();
    }
}

// A cancel is noticed between steps, never inside one: a packet that has arrived is still
// acknowledged and shown. That keeps the unit's unread count in step with the store, so a later
// reading neither loses nor repeats events.
TEST_F(WorkerTest, ReadingCancelTakesEffectBetweenSteps)
{
    const struct {
        const char* name;
        std::function<void(WorkerRun&)> arrange;
        QStringList expected;
        int packets_delivered;
        // False only for the case cancelled before the start, where the unit must not hear a
        // single request.
        bool sends_requests = true;
    } cases[] = {
        {"before the client is opened", [](WorkerRun& run) { run.stop(); },
         QStringList{call("total_events_count", {"0"})} + reading_end(READING_STATUS_CANCELED, true), 0, false},
        {"after the count",
         [](WorkerRun& run) {
             DeviceWorker* w = &run.worker();
             // The first announcement is the initial 0; the cancel waits for the real total, 20,
             // and so falls between the count and the first packet request.
             run.on(qobject_cast<ReadingMZOWorker*>(w), &ReadingMZOWorker::total_events_count, [w](int count) {
                 if (count > 0)
                     w->is_canceled = true;
             });
         },
         reading_start(20) + reading_end(READING_STATUS_CANCELED, true), 0},
        {"while a packet is under way",
         [](WorkerRun& run) {
             DeviceWorker* w = &run.worker();
             // At Rx the packet is already stored, but its acknowledgement and its rows are still
             // to come. The expected sequence holds both, followed by the cancelled end and no
             // second packet.
             run.on(w, &MonitoringWorker::tx_rx, [w](const QString& text) {
                 if (text == RX)
                     w->is_canceled = true;
             });
         },
         reading_start(20) + reading_packet(8, 1) + reading_end(READING_STATUS_CANCELED, true), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_stored_events();
        simulator.add_unit(UNIT, generate_log(20, 5));
        // The simulator keeps its list of requests across cases; without this the case that must
        // send none would see those of an earlier run.
        simulator.clear_requests();
        WorkerRun run(reader());
        c.arrange(run);
        run.start();
        ASSERT_TRUE(run.finish());

        EXPECT_EQ(run.sequence, c.expected);
        EXPECT_EQ(!simulator.requests().empty(), c.sends_requests);
        // Every packet the unit counts as delivered is stored, and nothing more.
        EXPECT_EQ(simulator.acknowledged_packets(UNIT), c.packets_delivered);
        EXPECT_EQ(stored_events().size(), 8 * c.packets_delivered);
        // With one packet delivered 12 of the 20 events stay unread; with none, all 20 do.
        EXPECT_EQ(simulator.unread_count(UNIT), 20 - 8 * c.packets_delivered);
        expect_rows_match_store(run);
        expect_port_released();
    }
}

// The fault lies in the second packet in the first two cases, so the first packet's 8 events must
// survive it. In the last case the store itself is unusable and nothing is kept.
TEST_F(WorkerTest, ReadingFailureOnStoringAPacketKeepsEarlierPackets)
{
    const qint64 unknown_code = 9999;
    const QString NOT_STORED = QStringLiteral("События пакета не сохранены. Код ошибки:\n ");
    const QString NOT_WRITTEN =
        QStringLiteral("Ошибка записи событий в базу данных, события пакета не сохранены. Код ошибки:\n ");
    // The case of a missing code means something only while the dictionary really lacks this one.
    ASSERT_FALSE(codes->contains(unknown_code));
    // The second packet is requested but gets no Rx: that signal follows decoding and storing, and
    // one of these has failed. There is also a single data_rec_trans, since a storage failure is
    // not tried again.
    const auto failed_second_packet = [](const QString& message) {
        return reading_start(20) + reading_packet(8, 1) + QStringList{TX_SIGNAL, call("data_rec_trans", {"8", "0"})} +
               reading_failure(message);
    };
    const struct {
        const char* name;
        // The path is passed by reference so that a case can send the worker to another database.
        // The worker is therefore built only after `arrange` has run.
        std::function<void(MzoSimulator&, QString& store_path)> arrange;
        QStringList expected;
        int stored_events;
        QString error_record;  // the ERROR record's first line, then the failure's own text
        QString cause;
    } cases[] = {
        {"impossible date",
         [](MzoSimulator& sim, QString&) {
             // Whether counted from 0 or from 1, position 10 lies in the second packet, which
             // holds events 9 to 16.
             sim.update_faults(UNIT, [](UnitFaults& f) { f.impossible_date_at = 10; });
         },
         failed_second_packet(RECORD_DECODING_ERROR_MSG), 8, NOT_STORED, QString()},
        {"event code missing from the message files",
         [](MzoSimulator& sim, QString&) {
             std::vector<UnitEvent> log = generate_log(20, 5);
             // Index 12 is the 13th event, again in the second packet. The changed log replaces
             // the healthy one the loop has just given the unit.
             log[12].event_code = unknown_code;
             sim.add_unit(UNIT, log);
         },
         failed_second_packet(MISSING_EVENT_CODE_ERROR_MSG.arg(unknown_code).arg(PVN_MESSAGES_FILE, MZO_MESSAGES_FILE)),
         8, NOT_STORED, QStringLiteral("9999")},
        {"store without its event table",
         [](MzoSimulator&, QString& store_path) { store_path = QStringLiteral("other.db"); },
         reading_start(20) + QStringList{TX_SIGNAL, call("data_rec_trans", {"8", "0"})} +
             reading_failure(DATABASE_ERROR_MSG),
         0, NOT_WRITTEN, QStringLiteral("no such table: event")},
    };
    config_logs(workdir.file(QStringLiteral("logs")));
    // The log is kept from case to case here, so each case is judged by the growth of the error
    // count and not by its total.
    int errors_before = read_text(workdir.file(QStringLiteral("logs/mzo.log"))).count(QStringLiteral("[ERROR]"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_stored_events();
        simulator.add_unit(UNIT, generate_log(20, 5));
        QString store_path = DB_FILE_NAME;
        c.arrange(simulator, store_path);
        WorkerRun run(reader(FAST, store_path));
        run.start();
        ASSERT_TRUE(run.finish());

        EXPECT_EQ(run.sequence, c.expected);
        EXPECT_EQ(stored_events().size(), c.stored_events);
        expect_rows_match_store(run);
        expect_port_released();
        // The log tells a failed store from a line fault.
        const QString log = read_text(workdir.file(QStringLiteral("logs/mzo.log")));
        // Searches from the end because earlier cases have left records with the same opening; the
        // first two cases share NOT_STORED.
        const int record = log.lastIndexOf(QStringLiteral("[ERROR] - ") + c.error_record);
        ASSERT_GE(record, 0) << log.toStdString();
        // Cuts the text at the first double quote after the record's start, so that the cause is
        // found in this record and not in something logged later.
        EXPECT_TRUE(log.mid(record).section(QLatin1Char('"'), 0, 0).contains(c.cause)) << log.mid(record).toStdString();
        // One failure gives exactly one ERROR record; a second one would mean that it was logged
        // at two levels.
        EXPECT_EQ(log.count(QStringLiteral("[ERROR]")), errors_before + 1) << log.toStdString();
        errors_before = log.count(QStringLiteral("[ERROR]"));
    }
    // The message names the code and both files.
    const QString missing_code_message =
        failure_text(std::make_exception_ptr(MissingEventCodeError(unknown_code)), FailureAudience::user);
    for (const QString& part : {QStringLiteral("9999"), PVN_MESSAGES_FILE, MZO_MESSAGES_FILE})
        EXPECT_TRUE(missing_code_message.contains(part)) << part.toStdString();
}

// The unit's reply to the initialise command is not relied on: a unit that
// never answers it, or answers with an exception, is read whole.
TEST_F(WorkerTest, InitialiseReplyIsNotReliedOn)
{
    const struct {
        const char* name;
        // 0 leaves the request unanswered; another value is sent back as the exception's code.
        int exception_code;
    } cases[] = {
        {"never answered", 0},
        {"answered with an exception", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below search the whole log, so the previous case's warning must not be there
        // to satisfy them.
        QFile::remove(workdir.file(QStringLiteral("logs/mzo.log")));
        config_logs(workdir.file(QStringLiteral("logs")));
        clear_stored_events();
        simulator.add_unit(UNIT, generate_log(10, 8));
        simulator.update_faults(UNIT, [&c](UnitFaults& f) {
            // Far more failures than one reading can use up, so no later attempt could succeed by
            // chance; the register limits them to the initialise command, and the other requests
            // are answered.
            f.fail_next = 1000;
            f.fail_exception = c.exception_code;
            f.fail_register = INITIALIZE_REGISTER;
        });
        simulator.clear_requests();
        WorkerRun run(reader());
        run.start();
        ASSERT_TRUE(run.finish());

        EXPECT_EQ(run.sequence, reading_start(10) + reading_packet(8, 1) + reading_packet(2, 9) +
                                    reading_end(READING_STATUS_SUCCESS, false));
        // The other requests are tried up to three times, but this command is sent once, and its
        // failure is a warning and not an error.
        EXPECT_EQ(simulator.requests_to(INITIALIZE_REGISTER).size(), 1u) << "one attempt: the command went out";
        EXPECT_EQ(stored_events().size(), 10);
        expect_rows_match_store(run);
        const QString log = read_text(workdir.file(QStringLiteral("logs/mzo.log")));
        EXPECT_TRUE(log.contains(QStringLiteral("[WARNING] - МЗО-И не подтвердил команду инициализации")))
            << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("[ERROR]"))) << log.toStdString();
    }
}

// A count request that fails three times: the port list decides whose fault it was.
TEST_F(WorkerTest, MonitoringFailureIsClassifiedByThePortList)
{
    // These texts are compared with the log to the letter, spaces and line breaks included, so a
    // change of wording in the worker has to be repeated here.
    const QString port_log = QStringLiteral("Ошибка подключения к порту. Код ошибки: \n ");
    const QString unit_log = QStringLiteral(
        "Ошибка чтения при попытке получить количество непрочитанных событий, МЗО-И не отвечает.Код ошибки: \n ");
    const struct {
        const char* name;
        bool port_exists;
        bool link_vanishes;
        WorkerTiming timing;
        // Each attempt to open the port has its own Tx, hence three when it never opens. Otherwise
        // there are four: one for opening the port and three for the count attempts.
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
        WorkerRun run(std::make_unique<MonitoringWorker>(port, codes, DB_FILE_NAME, c.timing));
        if (c.link_vanishes) {
            // The counter is shared with the handler because this block ends before the run
            // starts; a reference to a local variable would dangle by the time the first Tx
            // arrives.
            auto announcements = std::make_shared<int>(0);
            run.on(&run.worker(), &MonitoringWorker::tx_rx, [this, announcements](const QString&) {
                if (++*announcements == 2)  // the port is open, the first count request is next
                    simulator.remove_link();
            });
        }
        run.start();
        ASSERT_TRUE(run.finish());

        EXPECT_EQ(run.sequence, c.expected);
        const QString log = read_text(workdir.file(QStringLiteral("logs/mzo.log")));
        const int record = log.indexOf(QStringLiteral("[ERROR] - ") + c.log_text);
        ASSERT_GE(record, 0) << log.toStdString();
        // 10 is the length of "[ERROR] - ", so the text starts right after the fixed wording. What
        // stands between it and the next double quote must not be blank.
        const int text_start = record + 10 + c.log_text.size();
        EXPECT_FALSE(log.mid(text_start, log.indexOf('"', text_start) - text_start).trimmed().isEmpty())
            << "the underlying failure's text follows";
        EXPECT_TRUE(stored_events().isEmpty());
        // With no port nothing reaches the simulator, so there are no requests to count and no
        // port to give back.
        if (c.port_exists) {
            const auto counts = simulator.requests_to(UNREAD_COUNT_REGISTER);
            ASSERT_EQ(counts.size(), 3u);
            // Pauses are measured only in the case with the default timing. 900 ms and not 1000
            // leaves room for the moment at which the simulator notes each request.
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
    // 40 and 41 lie on either side of the limit above which the waiting dialog opens. They also
    // vary the last packet: 3 events make one short packet, 40 make five full ones, and 41 end
    // with a packet of one event.
    for (int unread : {3, 40, 41}) {
        SCOPED_TRACE(unread);
        clear_stored_events();
        simulator.add_unit(UNIT, generate_log(unread, 9));
        WorkerRun run(monitor());
        DeviceWorker* w = &run.worker();
        // This signal comes after the last row of the burst. Cancelling here lets the worker
        // finish its closing signals but keeps it from polling again, which would add an
        // unpredictable number of Tx.
        run.on(w, &MonitoringWorker::event_code_filter_update, [w](bool) { w->is_canceled = true; });
        run.start();
        ASSERT_TRUE(run.finish());

        // One Tx for opening the port and one for the first count. Sorting is switched off before
        // rows begin to arrive.
        QStringList expected{TX_SIGNAL, TX_SIGNAL, call("set_sorting_enable", {"false"})};
        if (unread > 40)
            expected << call("show_downloading_dialog", {"true"});
        // For 41 unread events `first` runs 1, 9, 17, 25, 33, 41, and the last packet asks for
        // min(8, 41 - 41 + 1) = 1 event.
        for (int first = 1; first <= unread; first += 8)
            expected += monitoring_packet(std::min(8, unread - first + 1), first);
        // The dialog is told to close even after a short burst that never opened it.
        expected << call("event_code_filter_update", {"true"}) << call("update_total_events_count", {"true"})
                 << call("show_downloading_dialog", {"false"});
        EXPECT_EQ(run.sequence, expected);
        EXPECT_EQ(simulator.unread_count(UNIT), 0);
        expect_rows_match_store(run);
        expect_port_released();
    }
}

// Failures in the middle of a burst of 45: the rows of every stored packet
// reach the table, and the waiting dialog closes before the failure is shown.
TEST_F(WorkerTest, MonitoringFailureDuringABurst)
{
    // 45 unread events are over the limit of 40, so the dialog is open when the failure comes and
    // must be closed by it.
    const QStringList burst_start{TX_SIGNAL, TX_SIGNAL, call("set_sorting_enable", {"false"}),
                                  call("show_downloading_dialog", {"true"})};
    const struct {
        const char* name;
        std::function<void(WorkerRun&, MzoSimulator&)> arrange;
        QStringList expected;
        int stored_events;
    } cases[] = {
        {"impossible date in the third packet",
         [](WorkerRun&, MzoSimulator& sim) {
             // Position 20 falls in the third packet, events 17 to 24, so two whole packets, 16
             // events, are stored before it.
             sim.update_faults(UNIT, [](UnitFaults& f) { f.impossible_date_at = 20; });
         },
         burst_start + monitoring_packet(8, 1) + monitoring_packet(8, 9) +
             QStringList{TX_SIGNAL, call("data_rec_trans", {"8", "0"})} + monitoring_failure(RECORD_DECODING_ERROR_MSG),
         16},
        // The second packet is stored before its acknowledgement fails.
        {"count after the second packet fails three times",
         [](WorkerRun& run, MzoSimulator& sim) {
             // Shared because `arrange` returns before the worker starts, while the handler goes
             // on counting.
             auto packets = std::make_shared<int>(0);
             run.on(&run.worker(), &DeviceWorker::tx_rx, [&sim, packets](const QString& text) {
                 // The counter moves on Rx only, since a Tx fails the first test. At the second Rx
                 // events 9 to 16 are stored, and the next three count requests fail; their rows
                 // are still emitted, after the last of these Tx and before the failure.
                 if (text == RX && ++*packets == 2)
                     sim.update_faults(UNIT, [](UnitFaults& f) {
                         f.fail_next = 3;
                         f.fail_exception = 4;
                         f.fail_register = UNREAD_COUNT_REGISTER;
                     });
             });
         },
         burst_start + monitoring_packet(8, 1) + monitoring_packet(8, 9).mid(0, 5) + repeated(TX_SIGNAL, 2) +
             rows(9, 8) + monitoring_failure(MZO_READING_ERROR_MSG),
         16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_stored_events();
        simulator.add_unit(UNIT, generate_log(45, 4));
        WorkerRun run(monitor());
        c.arrange(run, simulator);
        auto canceled_at_error = std::make_shared<bool>(false);
        DeviceWorker* w = &run.worker();
        // Notes the flag at the moment of the error signal. Nothing in this test sets it, so a
        // true value shows that the worker had marked itself as ended before it reported.
        run.on(w, &DeviceWorker::reading_error, [w, canceled_at_error](const QString&) {
            *canceled_at_error = w->is_canceled;
        });
        run.start();
        ASSERT_TRUE(run.finish());

        EXPECT_EQ(run.sequence, c.expected);
        EXPECT_EQ(stored_events().size(), c.stored_events);
        expect_rows_match_store(run);
        EXPECT_TRUE(*canceled_at_error);
        expect_port_released();
    }
}

TEST_F(WorkerTest, QuietMonitoringOnlyPollsTheCount)
{
    simulator.add_unit(UNIT, {});
    WorkerRun run(monitor());
    run.start();
    // Four requests give at least three pauses to measure, and the stop then falls into quiet
    // polling and not into the start.
    ASSERT_TRUE(simulator.wait_for_requests(4, 10s));
    run.stop();
    ASSERT_TRUE(run.finish());

    const auto requests = simulator.requests();
    ASSERT_GE(requests.size(), 4u);
    // A quiet unit is asked for nothing but its unread count: a request for a packet would show
    // here as another register.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].function, 3);
        EXPECT_EQ(requests[i].start_register, UNREAD_COUNT_REGISTER);
        if (i > 0) {
            // The pause is 100 ms with this timing; the limit of 90 allows for small differences
            // in when requests are noted.
            EXPECT_GE(requests[i].time - requests[i - 1].time, 90ms) << "a pause follows every quiet poll";
        }
    }
    // One announcement for the connection, one per poll, nothing else.
    EXPECT_EQ(run.sequence, repeated(TX_SIGNAL, int(requests.size()) + 1));
    expect_port_released();
}

// A stop wakes every pause: the port is free long before the pause would
// have ended, no further request goes out and no failure is reported.
TEST_F(WorkerTest, StopDuringAPauseFreesThePortAtOnce)
{
    // Makes a fault that refuses all three attempts at one register. The address is captured by
    // value because the returned function outlives this call.
    const auto failing = [](int register_address) {
        return [register_address](UnitFaults& f) {
            f.fail_next = 3;
            f.fail_exception = 4;
            f.fail_register = register_address;
        };
    };
    // Long enough for the stop to fall well inside a pause, and equal to the default quiet poll
    // pause, so that one limit of 5 s fits all cases.
    const WorkerTiming long_attempt_pause{5s, 5s};
    const struct {
        const char* name;
        bool reading;
        WorkerTiming timing;
        std::function<void(UnitFaults&)> faults;
        // The number of requests that places the stop in the wanted pause. Quiet monitoring waits
        // for 2, so that one pause has run out before another is interrupted; the packet case
        // needs 4, being unit type, initialise command, count and the first packet attempt.
        std::size_t requests_before_stop;
        QStringList expected;
    } cases[] = {
        {"monitoring, the real 5 s quiet poll pause", false, WorkerTiming{}, {}, 2, repeated(TX_SIGNAL, 3)},
        {"monitoring, between count attempts", false, long_attempt_pause, failing(UNREAD_COUNT_REGISTER), 1,
         repeated(TX_SIGNAL, 2)},
        {"reading, between identification attempts", true, long_attempt_pause, failing(UNIT_TYPE_REGISTER), 1,
         QStringList{call("total_events_count", {"0"}), TX_SIGNAL, TX_SIGNAL} +
             reading_end(READING_STATUS_CANCELED, true)},
        {"reading, between packet attempts", true, long_attempt_pause, failing(DATA_PACKET_REGISTER), 4,
         reading_start(10) + QStringList{TX_SIGNAL, call("data_rec_trans", {"8", "0"})} +
             reading_end(READING_STATUS_CANCELED, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_stored_events();
        // Monitoring gets an empty log, so that it stays quiet and pauses instead of fetching a
        // burst.
        simulator.add_unit(UNIT, c.reading ? generate_log(10, 3) : std::vector<UnitEvent>{});
        if (c.faults)
            simulator.update_faults(UNIT, c.faults);
        simulator.clear_requests();
        // Both branches are converted to the base pointer because the conditional operator needs
        // one common type.
        WorkerRun run(c.reading ? std::unique_ptr<DeviceWorker>(reader(c.timing))
                                : std::unique_ptr<DeviceWorker>(monitor(c.timing)));
        run.start();
        ASSERT_TRUE(simulator.wait_for_requests(c.requests_before_stop, 15s));
        std::this_thread::sleep_for(200ms);  // the reply has come; the worker pauses
        EXPECT_FALSE(port_opens()) << "the worker holds the port";

        QElapsedTimer since_stop;
        // Started before the stop, so the time printed below includes the stop call itself.
        since_stop.start();
        run.stop();
        // The port is tried from outside while the worker winds up. The 10 s limit ends the loop
        // if it never comes free, and the check against 5 s then fails.
        while (!port_opens() && since_stop.elapsed() < 10000)
            std::this_thread::sleep_for(5ms);
        // Taken from the same clock as the requests' times, since the two are subtracted below.
        const auto port_free = std::chrono::steady_clock::now();
        const qint64 port_free_after_ms = since_stop.elapsed();
        ASSERT_TRUE(run.finish());

        std::cout << "[ port free] " << c.name << ": " << port_free_after_ms << " ms after the stop\n";
        const auto requests = simulator.requests();
        EXPECT_EQ(requests.size(), c.requests_before_stop) << "no request after the stop";
        // The pause began with the last reply, after its request came in: had
        // it run out in full, the port would be free 5 s after that at least,
        // however slow the machine.
        ASSERT_FALSE(requests.empty());
        EXPECT_LT(port_free - requests.back().time, 5s) << "the stop woke the pause";
        // Picks out the quiet poll case, the only one without faults. Its first pause was not
        // disturbed and must last close to 5 s, which shows that pauses are cut short by the stop
        // and not by something else.
        if (!c.faults && requests.size() == 2) {
            EXPECT_GE(requests[1].time - requests[0].time, 4500ms) << "the first pause ran out in full";
        }
        // A stopped pause ends as a cancel: no further attempt is announced, and neither a no-link
        // status nor reading_error follows, although the attempt before it had failed.
        EXPECT_EQ(run.sequence, c.expected);
        EXPECT_TRUE(stored_events().isEmpty());
    }
}

// The port is free at the moment a worker announces its end, on every path:
// the window may start the next unit (or a reading) from these signals.
TEST_F(WorkerTest, PortIsFreeWhenTheEndIsAnnounced)
{
    const struct {
        const char* name;
        bool reading;
        std::function<void(WorkerRun&, MzoSimulator&)> arrange;
        // The closing signals in order, as plain names. An entry recorded with the port still busy
        // carries a suffix and so does not match.
        QStringList final_signals;
    } cases[] = {
        {"reading, whole log", true, {}, {"mzo_reading_result", "exit_thread_after_finish"}},
        {"reading, cancelled",
         true,
         [](WorkerRun& run, MzoSimulator&) {
             DeviceWorker* w = &run.worker();
             run.on(w, &DeviceWorker::tx_rx, [w](const QString& text) {
                 if (text == RX)
                     w->is_canceled = true;
             });
         },
         {"mzo_reading_result", "exit_thread_after_finish"}},
        {"reading, no link",
         true,
         [](WorkerRun&, MzoSimulator& sim) { sim.update_faults(UNIT, [](UnitFaults& f) { f.exception_code = 4; }); },
         {"mzo_reading_result", "reading_error"}},
        {"reading, failure",
         true,
         [](WorkerRun&, MzoSimulator& sim) {
             // The bad date is in the second packet, so the reading fails after it has held and
             // used the port for a while.
             sim.update_faults(UNIT, [](UnitFaults& f) { f.impossible_date_at = 10; });
         },
         {"cancel_all_mzo_reading", "mzo_reading_result", "reading_error"}},
        {"monitoring, failure",
         false,
         [](WorkerRun&, MzoSimulator& sim) { sim.update_faults(UNIT, [](UnitFaults& f) { f.exception_code = 4; }); },
         {"update_total_events_count", "show_downloading_dialog", "set_sorting_enable", "reading_error"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_stored_events();
        simulator.add_unit(UNIT, generate_log(20, 6));
        WorkerRun run(c.reading ? std::unique_ptr<DeviceWorker>(reader()) : std::unique_ptr<DeviceWorker>(monitor()));
        if (c.arrange)
            c.arrange(run, simulator);

        // Each receiver tries the port at once, in the worker's thread.
        auto checks = std::make_shared<QStringList>();
        // The handlers add to the list from the worker's thread. Shared ownership keeps the list
        // and the mutex alive as long as a connected handler may use them.
        auto lock = std::make_shared<std::mutex>();
        const auto check = [this, checks, lock](const char* name) {
            // Takes whatever arguments a signal has and ignores them, so one check serves signals
            // with different parameters. The name is kept as a pointer, which is enough for the
            // string literals passed here.
            return [this, checks, lock, name](auto&&...) {
                // Opens the port for real, before the lock is taken, so the mutex covers only the
                // change to the list.
                const QString result = QString::fromLatin1(name) + (port_opens() ? "" : " (port busy)");
                std::lock_guard<std::mutex> guard(*lock);
                *checks << result;
            };
        };
        DeviceWorker* w = &run.worker();
        // The port is held while the worker talks to the unit.
        run.on(w, &DeviceWorker::data_rec_trans, check("data_rec_trans"));
        run.on(w, &DeviceWorker::reading_error, check("reading_error"));
        // The cast gives null for monitoring, whose closing signals are the ones connected in the
        // other branch.
        if (auto* reader = qobject_cast<ReadingMZOWorker*>(w)) {
            run.on(reader, &ReadingMZOWorker::mzo_reading_result, check("mzo_reading_result"));
            run.on(reader, &ReadingMZOWorker::exit_thread_after_finish, check("exit_thread_after_finish"));
            run.on(reader, &ReadingMZOWorker::cancel_all_mzo_reading, check("cancel_all_mzo_reading"));
        } else {
            run.on(w, &DeviceWorker::update_total_events_count, check("update_total_events_count"));
            run.on(w, &DeviceWorker::show_downloading_dialog, check("show_downloading_dialog"));
            run.on(w, &DeviceWorker::set_sorting_enable, check("set_sorting_enable"));
        }
        run.start();
        ASSERT_TRUE(run.finish());

        QStringList final_checks;
        for (const QString& entry : *checks) {
            // During the exchange the port must be busy, which also proves that the check can tell
            // a held port from a free one. How often this signal comes depends on the case, so
            // those entries are kept out of the final list.
            if (entry.startsWith(QLatin1String("data_rec_trans")))
                EXPECT_EQ(entry, QStringLiteral("data_rec_trans (port busy)"));
            else
                final_checks << entry;
        }
        EXPECT_EQ(final_checks, c.final_signals);
    }
}

// Why a unit does not answer: every failed attempt writes a warning with the
// request and the cause, the last one the error record; the reading worker
// hands the same cause on for the results. One case per kind of fault.
TEST_F(WorkerTest, EachFailureKindLogsItsCauseAtEveryAttempt)
{
    const QString identification = QStringLiteral("определение типа устройства, адрес МЗО-И 1");
    const QString packet = QStringLiteral("запрос пакета событий, адрес МЗО-И 1");
    const QString count = QStringLiteral("запрос количества непрочитанных событий, адрес МЗО-И 1");
    const QString identification_error =
        QStringLiteral("Ошибка при попытке определить тип устройства, МЗО-И не определён. Код ошибки:\n ");
    const QString packet_error = QStringLiteral("Ошибка чтения, МЗО-И не отвечает. Код ошибки:\n ");
    const QString monitoring_count_error = QStringLiteral(
        "Ошибка чтения при попытке получить количество непрочитанных событий, МЗО-И не отвечает.Код ошибки: \n ");
    const struct {
        const char* name;
        bool monitoring;
        UnitFaults faults;
        QString request;
        // Only the start of the cause where it ends with an open bracket: the underlying error's
        // own text follows there, and the checks below do not fix it.
        QString cause;
        QString error_record;
    } cases[] = {
        {"silent unit", false, [] { UnitFaults f; f.silent = true; return f; }(), identification,
         QStringLiteral("нет ответа за 1000 мс ("), identification_error},
        {"noisy line", false, [] { UnitFaults f; f.corrupt_crc = true; return f; }(), identification,
         QStringLiteral("ответ с неверной контрольной суммой (CRC) ("), identification_error},
        {"exception reply", false, [] { UnitFaults f; f.exception_code = 4; return f; }(), identification,
         QStringLiteral("исключение Modbus 4 (сбой устройства) ("), identification_error},
        {"another unit type", false, [] { UnitFaults f; f.wrong_type_reads = 3; f.wrong_type_value = 12; return f; }(),
         identification, QStringLiteral("устройство ответило типом 12, а не 60: это не МЗО-И"),
         identification_error},
        {"another address answers", false, [] { UnitFaults f; f.reply_as_address = 7; return f; }(), identification,
         QStringLiteral("ответ от другого адреса (7) ("), identification_error},
        {"packet of the wrong length", false, [] { UnitFaults f; f.short_packet_by = 2; return f; }(), packet,
         QStringLiteral("ответ неверной длины или не на этот запрос ("), packet_error},
        {"monitoring: count refused", true,
         [] { UnitFaults f; f.fail_next = 3; f.fail_exception = 6; f.fail_register = sim::COUNT_REGISTER; return f; }(),
         count, QStringLiteral("исключение Modbus 6 (устройство занято) ("), monitoring_count_error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(workdir.file(QStringLiteral("logs/mzo.log")));
        config_logs(workdir.file(QStringLiteral("logs")));
        clear_stored_events();
        simulator.add_unit(UNIT, generate_log(10, 3));
        // Puts the case's whole set of faults in place, where update_faults changes single fields.
        // The counted faults are set to 3, so that they last through all the attempts.
        simulator.set_faults(UNIT, c.faults);
        std::unique_ptr<DeviceWorker> worker;
        if (c.monitoring)
            worker = monitor();
        else
            worker = reader();
        QString handed_on;
        // Connected before the worker is handed to the run; moving the pointer leaves the object,
        // and so the connection, as it was. With a direct connection the text is written in the
        // worker's thread, and this thread reads it only after the run has finished.
        if (auto* reading = qobject_cast<ReadingMZOWorker*>(worker.get()))
            QObject::connect(reading, &ReadingMZOWorker::unit_failure_cause, reading,
                             [&handed_on](int, const QString& cause) { handed_on = cause; }, Qt::DirectConnection);
        WorkerRun run(std::move(worker));
        run.start();
        ASSERT_TRUE(run.finish());

        const QString log = read_text(workdir.file(QStringLiteral("logs/mzo.log")));
        // Covers every attempt but the last, so with three attempts the warnings are numbered 1
        // and 2.
        for (int attempt = 1; attempt < CONNECTION_ATTEMPTS_COUNT; ++attempt) {
            const QString warning = QStringLiteral("[WARNING] - Попытка %1 из 3 не удалась: %2. Причина: %3")
                                        .arg(attempt)
                                        .arg(c.request, c.cause);
            EXPECT_TRUE(log.contains(warning)) << warning.toStdString() << "\n" << log.toStdString();
        }
        // The third failure must not add a warning of its own: it is told by the error record
        // alone.
        EXPECT_EQ(log.count(QStringLiteral("[WARNING] - Попытка")), CONNECTION_ATTEMPTS_COUNT - 1)
            << log.toStdString();
        // The last attempt stays an error record, with the same cause.
        const QString error = QStringLiteral("[ERROR] - ") + c.error_record + c.cause;
        EXPECT_TRUE(log.contains(error)) << error.toStdString() << "\n" << log.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("[ERROR]")), 1) << log.toStdString();
        // Only the reading worker hands the cause on; monitoring leaves it in the log.
        if (!c.monitoring) {
            EXPECT_TRUE(handed_on.startsWith(c.request + QStringLiteral(": ") + c.cause)) << handed_on.toStdString();
        }
        expect_port_released();
    }
}

#endif  // Q_OS_UNIX
