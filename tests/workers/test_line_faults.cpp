// The device workers on a faulty line: late replies, and a soak of whole-log
// readings and monitoring against a simulated unit that injects line faults
// (no reply, bad CRC, exception replies, replies delayed around the reply
// timeout, short and cut replies) on a share of its requests, drawn at random
// from a seed. The workers run as the main window runs them: through
// WorkerThread, their signals queued to this thread.
//
// The invariant every soak run must keep. Let the unit's log hold entries
// numbered 1..L, let D be the number of entries the unit counts as delivered
// (those of every packet that a count request acknowledged; the simulator's
// read pointer), and let the store hold k events after the run.
//  1. Table and store agree: the rows emitted (new_table_row) are exactly the
//     stored events, in storage order, each emitted once; every row reached
//     the window before the failure signals, if any.
//  2. Nothing doubled or lost or mixed up: the stored events are the entries
//     1..k of the log, in order, each once, each with the unit's own fields.
//  3. Against the unit: D <= k, so no delivered entry is lost, and k = D
//     unless the packet stored last was never acknowledged: then k = D + P,
//     P (1..8) the records of the packet the unit handed out last, and its
//     acknowledging count request was made all three times and failed each
//     time. By ending:
//     - a reading that ends "Успешно", or monitoring that the user stopped
//       once the unit had nothing unread: k = D = L;
//     - the user's stop at any other point (right after a stored packet, in
//       the soak): k = D, or k = D + P as above (a stop does not cut the
//       acknowledgement's attempts short);
//     - a failure ("Ошибка чтения" or "Нет связи" with reading_error
//       MZO_READING_ERROR_MSG for a reading, reading_error
//       MZO_READING_ERROR_MSG for monitoring): k = D, or k = D + P as above,
//       the packet's rows shown before the failure. "Нет связи" holds nothing.
// Monitoring may also meet acknowledgements that fail on purpose, the unit
// forgetting the packet and handing it out again; monitoring is then started
// again after each failure, as the user would, and the runs together keep
// the invariant: the resent events are neither stored nor shown twice.
//
// The short form runs in the normal test suite. The long form runs on demand:
//   MZO_SOAK_SEEDS=20 test_line_faults --gtest_filter='*Long*'
// (optionally with MZO_SOAK_EVENTS=N and MZO_SOAK_FIRST_SEED=S)
// reads MZO_SOAK_EVENTS events (10,000 unless given) per reading and per
// monitoring run for each of MZO_SOAK_SEEDS seeds from MZO_SOAK_FIRST_SEED on
// and prints the faults injected and the events checked.
#include <QtGlobal>

// The simulated unit needs a pseudo-terminal, which exists on Unix only.
#ifdef Q_OS_UNIX

#include "core/events_codes.h"
#include "core/exceptions.h"
#include "device/ports.h"
#include "simulator.h"
#include "support/environment_variable.h"
#include "support/linked_unit.h"
#include "store/crud.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"
#include "support/worker_run.h"
#include "unit_log.h"
#include "workers/threads.h"
#include "workers/unacknowledged_packets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int UNIT = 1;

// whole_log: a reading ended "Успешно"; stopped: the user's stop ended the
// run ("Отмена" for a reading, quietly for monitoring); failure.
enum class Ending { whole_log, stopped, failure };

// Totals over the runs of one test, printed at its end.
struct Tally {
    int runs = 0;
    int completed = 0;  // whole log read, or monitoring stopped with nothing unread
    int failed = 0;
    int failed_with_unacknowledged_packet = 0;
    int restarts_after_unacknowledged_packet = 0;  // monitoring started again; the packet may come again
    long long events_checked = 0;
    long long requests = 0;
    InjectedFaults faults;
    QElapsedTimer clock = started();

    static QElapsedTimer started()
    {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }
    void add(const InjectedFaults& f)
    {
        faults.no_reply += f.no_reply;
        faults.exception += f.exception;
        faults.bad_crc += f.bad_crc;
        faults.delayed += f.delayed;
        faults.late += f.late;
        faults.short_reply += f.short_reply;
        faults.cut_reply += f.cut_reply;
    }
    void print(const char* what) const
    {
        std::printf("%s (after %.1f s): %d runs (%d whole or stopped, %d ended by a failure, %d of these with a stored packet the unit "
                    "never saw acknowledged), %d monitoring restarts after an unacknowledged packet, "
                    "%lld events checked, %lld requests, %d faults injected: "
                    "%d no reply, %d exception, %d bad CRC, %d delayed (%d past the reply timeout), "
                    "%d short, %d cut\n",
                    what, double(clock.elapsed()) / 1000, runs, completed, failed, failed_with_unacknowledged_packet,
                    restarts_after_unacknowledged_packet, events_checked, requests,
                    faults.total(), faults.no_reply, faults.exception, faults.bad_crc, faults.delayed, faults.late,
                    faults.short_reply, faults.cut_reply);
        std::fflush(stdout);
    }
};

struct SoakCase {
    std::uint32_t seed = 1;
    int events = 1000;
    RandomFaults faults;
    WorkerTiming timing;
    int stop_at_packet = 0;  // the user stops the worker once this packet is stored (0: never)
    // Monitoring: the acknowledgement of every Nth packet of a run fails all
    // its attempts and the unit forgets the packet; monitoring is started
    // again after every failure (0: neither).
    int failed_acknowledgement_every = 0;
};

// The user's stop right after a packet was stored, before its acknowledgement.
void stop_at(WorkerRun& run, int packet, std::shared_ptr<std::atomic<bool>> stopped)
{
    if (packet <= 0)
        return;
    run.on_packet_stored([packet, stopped](int stored, DeviceWorker& worker) {
        if (stored == packet) {
            worker.is_canceled = true;
            *stopped = true;
        }
    });
}

// Every attempt of the count request that acknowledges a packet fails, and
// the unit forgets the packet (as one that restarts right after handing it
// out): its next packet begins with the same events.
void fail_acknowledgement(MzoSimulator& simulator)
{
    simulator.update_faults(UNIT, [](UnitFaults& f) {
        f.fail_acknowledgements = CONNECTION_ATTEMPTS_COUNT;
        f.acknowledgement_exception = 4;
        f.forget_unacknowledged_packet = true;
    });
}

// Delayed replies reach from below the 1-s reply timeout to above it, but
// not past the timeout plus the attempt pause: a reply later than that comes
// while the next attempt waits for its own answer, and RTU cannot tell the
// two apart (no transaction id). Past the timeout, the client must drop it.
constexpr int SOAK_PAUSE_MS = 400;
RandomFaults line_faults(std::uint32_t seed, int per_mille, int max_faults)
{
    RandomFaults faults;
    faults.seed = seed;
    faults.per_mille = per_mille;
    faults.min_delay_ms = 800;
    faults.max_delay_ms = 1150;
    faults.max_faults = max_faults;
    return faults;
}

WorkerTiming soak_timing()
{
    WorkerTiming timing;
    timing.attempt_pause = std::chrono::milliseconds(SOAK_PAUSE_MS);
    timing.quiet_poll_pause = 50ms;
    return timing;
}

class LineFaultsTest : public ::testing::Test {
protected:
    LineFaultsTest() : simulator(linked_unit_options(workdir))
    {
        open_store();
        simulator.start();
    }

    // A whole-log reading of a unit whose requests meet the case's faults.
    void soak_reading(const SoakCase& c, Tally& tally, std::chrono::milliseconds time_limit)
    {
        SCOPED_TRACE(testing::Message() << "reading, seed " << c.seed);
        clear_stored_events();
        const std::vector<UnitEvent> log = generate_log(c.events, c.seed);
        simulator.add_unit(UNIT, log);
        simulator.set_random_faults(UNIT, c.faults);
        simulator.clear_requests();

        WorkerRun run(std::make_unique<ReadingMZOWorker>(simulator.port_name(), UNIT, codes, DB_FILE_NAME, c.timing));
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        stop_at(run, c.stop_at_packet, stopped);
        run.start();
        ASSERT_TRUE(run.wait_released(time_limit)) << "the reading hangs";

        Ending ending = Ending::whole_log;
        if (run.status == READING_STATUS_CANCELED) {
            ending = Ending::stopped;
            EXPECT_TRUE(*stopped);
            EXPECT_TRUE(run.errors.isEmpty());
        } else if (run.status == READING_STATUS_SUCCESS) {
            EXPECT_TRUE(run.errors.isEmpty());
            EXPECT_EQ(run.signal_names().mid(run.signal_names().size() - 2),
                      (QStringList{"mzo_reading_result", "exit_thread_after_finish"}));
        } else {
            ending = Ending::failure;
            EXPECT_TRUE(run.status == READING_STATUS_ERROR || run.status == READING_STATUS_NO_LINK)
                << run.status.toStdString();
            EXPECT_EQ(run.errors, QStringList{MZO_READING_ERROR_MSG});
            EXPECT_EQ(run.signal_names().mid(run.signal_names().size() - 2),
                      (QStringList{"mzo_reading_result", "reading_error"}));
            if (run.status == READING_STATUS_NO_LINK) {
                EXPECT_TRUE(run.rows.isEmpty());
            }
        }
        expect_invariant("reading, seed " + std::to_string(c.seed), log, run, ending, tally);
        expect_one_attempt_per_fault();
    }

    // Monitoring of a unit whose log grows while it runs; stopped by the
    // user once the whole log is in the unit and nothing is unread. With
    // acknowledgements failing on purpose, started again after each failure.
    void soak_monitoring(const SoakCase& c, Tally& tally, std::chrono::milliseconds time_limit)
    {
        SCOPED_TRACE(testing::Message() << "monitoring, seed " << c.seed);
        clear_stored_events();
        const std::vector<UnitEvent> log = generate_log(c.events, c.seed);
        const std::size_t at_start = log.size() * 3 / 5;
        const std::size_t per_append = std::max<std::size_t>(1, log.size() / 25);
        simulator.add_unit(UNIT, std::vector<UnitEvent>(log.begin(), log.begin() + long(at_start)));
        simulator.set_random_faults(UNIT, c.faults);
        simulator.clear_requests();

        // Shared by the runs, as the window shares it between its workers.
        const auto unacknowledged = std::make_shared<UnacknowledgedPackets>();
        QList<Event> rows;
        std::size_t appended = at_start;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            bool stop_sent = false;
            auto worker = std::make_unique<MonitoringWorker>(simulator.port_name(), codes, DB_FILE_NAME, c.timing);
            worker->share_unacknowledged_packets(unacknowledged);
            WorkerRun run(std::move(worker));
            auto stopped = std::make_shared<std::atomic<bool>>(false);
            stop_at(run, c.stop_at_packet, stopped);
            if (c.failed_acknowledgement_every > 0) {
                run.on_packet_stored([this, &c](int packet, DeviceWorker&) {
                    if (packet % c.failed_acknowledgement_every == 0)
                        fail_acknowledgement(simulator);
                });
            }
            run.start();
            while (!run.wait_released(100ms)) {
                ASSERT_LT(clock.elapsed(), time_limit.count()) << "monitoring hangs";
                if (appended < log.size()) {
                    const std::size_t until = std::min(log.size(), appended + per_append);
                    for (; appended < until; ++appended)
                        simulator.append_event(UNIT, log[appended]);
                } else if (!stop_sent && simulator.unread_count(UNIT) == 0) {
                    run.stop();
                    stop_sent = true;
                }
            }
            rows += run.rows;
            expect_rows_before_the_end(run);

            Ending ending = Ending::stopped;
            if (!run.errors.isEmpty()) {
                ending = Ending::failure;
                EXPECT_EQ(run.errors, QStringList{MZO_READING_ERROR_MSG});
                EXPECT_EQ(run.signal_names().last(), QStringLiteral("reading_error"));
                if (c.failed_acknowledgement_every > 0) {
                    if (stored_events().size() > simulator.delivered_entries(UNIT))
                        ++tally.restarts_after_unacknowledged_packet;
                    continue;
                }
            } else {
                EXPECT_TRUE(stop_sent || *stopped) << "monitoring ended by itself without a failure";
                if (!*stopped) {
                    EXPECT_EQ(stored_events().size(), int(appended)) << "stopped with nothing unread, yet not all stored";
                }
            }
            expect_store_invariant("monitoring, seed " + std::to_string(c.seed),
                                   std::vector<UnitEvent>(log.begin(), log.begin() + long(appended)), rows, ending,
                                   tally);
            return;
        }
    }

    void expect_invariant(const std::string& what, const std::vector<UnitEvent>& log, const WorkerRun& run,
                          Ending ending, Tally& tally)
    {
        expect_rows_before_the_end(run);
        expect_store_invariant(what, log, run.rows, ending, tally);
    }

    // Every row reached the window before the failure or end signals.
    void expect_rows_before_the_end(const WorkerRun& run)
    {
        const QStringList names = run.signal_names();
        const int last_row = int(names.lastIndexOf(QStringLiteral("new_table_row")));
        int first_end = names.size();
        for (const char* end_signal : {"mzo_reading_result", "reading_error"}) {
            const int at = int(names.indexOf(QLatin1String(end_signal)));
            if (at >= 0)
                first_end = std::min(first_end, at);
        }
        EXPECT_LT(last_row, first_end) << "a row came after the end was announced";
    }

    // `rows`: what the run, or the runs one after another, emitted.
    void expect_store_invariant(const std::string& what, const std::vector<UnitEvent>& log,
                                const QList<Event>& rows, Ending ending, Tally& tally)
    {
        const QList<Event> store = stored_events();
        const int k = store.size();
        const int delivered = simulator.delivered_entries(UNIT);
        const int unacknowledged = simulator.unacknowledged_records(UNIT);
        const InjectedFaults faults = simulator.injected_faults(UNIT);
        ++tally.runs;
        tally.events_checked += k;
        tally.requests += static_cast<long long>(simulator.requests().size());
        tally.add(faults);
        std::printf("  %s: %d stored, %d delivered, %d unacknowledged, %d faults, %s\n", what.c_str(), k, delivered,
                    unacknowledged, faults.total(),
                    ending == Ending::failure ? "failure" : ending == Ending::stopped ? "stopped" : "whole log");
        SCOPED_TRACE(testing::Message() << k << " stored, " << delivered << " delivered, " << unacknowledged
                                        << " unacknowledged, " << faults.total() << " faults injected");

        // 1. Table and store agree.
        ASSERT_EQ(rows.size(), k) << "rows emitted and events stored differ";
        for (int i = 0; i < k; ++i) {
            ASSERT_EQ(rows[i].id, store[i].id) << "row " << i;
            ASSERT_EQ(rows[i].number, store[i].number) << "row " << i;
        }

        // 2. The entries 1..k, in order, each once, as the unit logged them.
        ASSERT_LE(std::size_t(k), log.size());
        for (int i = 0; i < k; ++i) {
            const Event& e = store[i];
            const UnitEvent& u = log[std::size_t(i)];
            ASSERT_EQ(e.number, i + 1) << "doubled, lost or misplaced event at " << i;
            const QDateTime logged(QDate(u.date.year, u.date.month, u.date.day),
                                   QTime(u.date.hour, u.date.minute, u.date.second), Qt::UTC);
            ASSERT_TRUE(e.date_time == logged && e.mzo == u.mzo && e.pvn == u.pvn && e.au == u.au &&
                        e.channel == u.channel && e.event_code == u.event_code &&
                        e.addit_param == qint64(u.addit_param))
                << "event " << e.number << " is not the unit's entry";
        }

        // 3. Against what the unit counts as delivered. A stored packet
        // beyond it must be the unit's last, and only after its
        // acknowledgement used up all its attempts.
        EXPECT_LE(delivered, k) << "a delivered event is lost";
        if (k != delivered) {
            EXPECT_EQ(k - delivered, unacknowledged) << "more stored than delivered plus the last packet";
            EXPECT_GT(unacknowledged, 0);
            EXPECT_EQ(count_requests_after_last_packet(), CONNECTION_ATTEMPTS_COUNT)
                << "the acknowledgement of the last packet stopped short of its attempts";
        }
        switch (ending) {
        case Ending::whole_log:
            ++tally.completed;
            EXPECT_EQ(k, delivered);
            EXPECT_EQ(std::size_t(k), log.size());
            break;
        case Ending::stopped:
            ++tally.completed;
            break;
        case Ending::failure:
            ++tally.failed;
            if (k != delivered)
                ++tally.failed_with_unacknowledged_packet;
            break;
        }
    }

    // Every fault costs a reading exactly one attempt, and nothing else does:
    // a request is made again at once (the same register) exactly when its
    // reply was lost, refused, unusable or too late. A clean request made
    // again would mean that a stale or broken reply spoilt a later exchange.
    void expect_one_attempt_per_fault() const
    {
        const auto requests = simulator.requests();
        for (std::size_t i = 0; i + 1 < requests.size(); ++i) {
            const RequestRecord& r = requests[i];
            if (r.start_register == INITIALIZE_REGISTER)
                continue;  // its reply is not relied on: never made again
            bool fails = r.random_fault.has_value();
            if (r.random_fault == FaultKind::delayed) {
                // Too close to the reply timeout to tell on a loaded machine.
                if (r.random_delay_ms >= 900 && r.random_delay_ms <= 1100)
                    continue;
                fails = r.random_delay_ms > 1100;
            }
            const bool made_again = requests[i + 1].start_register == r.start_register;
            EXPECT_EQ(made_again, fails) << "request " << i << " to " << r.start_register << (fails ? ", faulty" : "");
        }
    }

    int count_requests_after_last_packet() const
    {
        int counts = 0;
        for (const RequestRecord& request : simulator.requests()) {
            if (request.start_register == DATA_PACKET_REGISTER)
                counts = 0;
            else if (request.start_register == UNREAD_COUNT_REGISTER)
                ++counts;
        }
        return counts;
    }

    TempWorkdir workdir;
    const std::shared_ptr<const CodesDictionary> codes =
        std::make_shared<const CodesDictionary>(get_codes_dictionary());
    MzoSimulator simulator;
    // The port classification must find the unit's port listed.
    EnvironmentVariable listed_port{EXTRA_PORTS_ENV, simulator.port_name().toLocal8Bit()};
};

}  // namespace

// A reply that comes after the 1-s reply timeout, during the 1-s pause before
// the next attempt, is dropped: the next attempt gets its own answer and the
// conversation is the usual one with one more count request.
TEST_F(LineFaultsTest, LateReplyLeavesTheConversationAsItWas)
{
    clear_stored_events();
    simulator.add_unit(UNIT, generate_log(10, 3));
    simulator.update_faults(UNIT, [](UnitFaults& f) {
        f.delay_next = 1;
        f.delay_next_ms = 1300;
        f.delay_register = UNREAD_COUNT_REGISTER;
    });
    simulator.clear_requests();
    WorkerRun run(std::make_unique<ReadingMZOWorker>(simulator.port_name(), UNIT, codes, DB_FILE_NAME));  // the real pauses
    run.start();
    ASSERT_TRUE(run.wait_released(30s));

    EXPECT_EQ(run.status, READING_STATUS_SUCCESS);
    EXPECT_TRUE(run.errors.isEmpty());
    std::vector<int> registers;
    for (const RequestRecord& request : simulator.requests())
        registers.push_back(request.start_register);
    EXPECT_EQ(registers, (std::vector<int>{UNIT_TYPE_REGISTER, INITIALIZE_REGISTER, UNREAD_COUNT_REGISTER,
                                           UNREAD_COUNT_REGISTER, DATA_PACKET_REGISTER, UNREAD_COUNT_REGISTER,
                                           DATA_PACKET_REGISTER, UNREAD_COUNT_REGISTER}));
    const auto counts = simulator.requests_to(UNREAD_COUNT_REGISTER);
    ASSERT_GE(counts.size(), 2u);
    EXPECT_GE(counts[1].time - counts[0].time, 1900ms) << "the reply timeout and the 1-s pause";
    Tally tally;
    expect_invariant("reading", generate_log(10, 3), run, Ending::whole_log, tally);
}

// A stop while a packet is under way lets that packet finish: its
// acknowledging count request keeps all its attempts and pauses, so that the
// unit counts the stored packet as delivered (monitoring switched on again
// might otherwise receive it once more). Only when every
// attempt fails is it left unacknowledged. No request follows.
TEST_F(LineFaultsTest, StopDuringAPacketStillAcknowledgesIt)
{
    const struct {
        const char* name;
        bool reading;
        int failed_counts;
        int delivered;
    } cases[] = {
        {"reading, acknowledged at the second attempt", true, 1, 8},
        {"monitoring, acknowledged at the third attempt", false, 2, 8},
        {"reading, never acknowledged", true, 3, 0},
        {"monitoring, never acknowledged", false, 3, 0},
    };
    const WorkerTiming timing{300ms, 50ms};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_stored_events();
        simulator.add_unit(UNIT, generate_log(20, 4));
        simulator.clear_requests();
        std::unique_ptr<DeviceWorker> worker;
        if (c.reading)
            worker = std::make_unique<ReadingMZOWorker>(simulator.port_name(), UNIT, codes, DB_FILE_NAME, timing);
        else
            worker = std::make_unique<MonitoringWorker>(simulator.port_name(), codes, DB_FILE_NAME, timing);
        WorkerRun run(std::move(worker));
        run.on_packet_stored([this, &c](int packet, DeviceWorker& w) {
            if (packet != 1)
                return;
            simulator.update_faults(UNIT, [&c](UnitFaults& f) {
                f.fail_next = c.failed_counts;
                f.fail_exception = 4;
                f.fail_register = UNREAD_COUNT_REGISTER;
            });
            w.is_canceled = true;
        });
        run.start();
        ASSERT_TRUE(run.wait_released(30s));

        if (c.reading) {
            EXPECT_EQ(run.status, READING_STATUS_CANCELED);
        }
        EXPECT_TRUE(run.errors.isEmpty());
        EXPECT_EQ(stored_events().size(), 8);
        EXPECT_EQ(simulator.delivered_entries(UNIT), c.delivered);
        EXPECT_EQ(count_requests_after_last_packet(), std::min(c.failed_counts + 1, CONNECTION_ATTEMPTS_COUNT));
        const auto requests = simulator.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().start_register, UNREAD_COUNT_REGISTER) << "a request after the acknowledgement";
        const auto counts = simulator.requests_to(UNREAD_COUNT_REGISTER);
        for (std::size_t i = counts.size() - std::size_t(count_requests_after_last_packet()) + 1; i < counts.size();
             ++i)
            EXPECT_GE(counts[i].time - counts[i - 1].time, 250ms) << "the pause between attempts";
        Tally tally;
        expect_invariant(c.name, generate_log(20, 4), run, Ending::stopped, tally);
    }
}

// A unit that forgets a packet whose acknowledgement failed hands it out again
// at the start of its next packet. The next worker, which shares the memory
// of that packet (as the window's workers do), stores and emits only the
// rest: no event twice in the store or the table. A packet that does not
// begin with the same events is stored whole.
TEST_F(LineFaultsTest, AResentPacketIsStoredOnce)
{
    const std::vector<UnitEvent> log = generate_log(7, 12);
    const auto append_two = [&log](MzoSimulator& sim) {
        sim.append_event(UNIT, log[5]);
        sim.append_event(UNIT, log[6]);
    };
    const auto failing_with_effect = [](MzoSimulator& sim) {
        // The count reads take effect, the replies are lost: the unit did
        // count the packet as delivered.
        RandomFaults bad_replies;
        bad_replies.per_mille = 1000;
        bad_replies.kinds = {FaultKind::bad_crc};
        bad_replies.max_faults = CONNECTION_ATTEMPTS_COUNT;
        sim.set_random_faults(UNIT, bad_replies);
    };
    const QList<qint64> one_to_five{1, 2, 3, 4, 5};
    const QList<qint64> one_to_seven{1, 2, 3, 4, 5, 6, 7};
    const struct {
        const char* name;
        bool first_reads;  // the first worker reads the whole log; else it monitors
        std::function<void(MzoSimulator&)> fail_acknowledgement;  // once its first packet is stored
        std::function<void(MzoSimulator&)> before_second;
        QList<qint64> second_rows;  // the numbers the second worker stores and emits
        QList<qint64> stored;
    } cases[] = {
        {"resent as it was", false, fail_acknowledgement, {}, {}, one_to_five},
        {"resent with two new events", false, fail_acknowledgement, append_two, {6, 7}, one_to_seven},
        {"resent to monitoring after a reading", true, fail_acknowledgement, append_two, {6, 7}, one_to_seven},
        {"the acknowledgement took effect: the next packet is new", false, failing_with_effect,
         [&append_two](MzoSimulator& sim) {
             sim.set_random_faults(UNIT, std::nullopt);
             append_two(sim);
         },
         {6, 7}, one_to_seven},
        {"another log at the address: the same numbers, other events", false, fail_acknowledgement,
         [](MzoSimulator& sim) { sim.add_unit(UNIT, generate_log(5, 13)); }, one_to_five,
         one_to_five + one_to_five},
    };
    const WorkerTiming timing{50ms, 50ms};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_stored_events();
        simulator.add_unit(UNIT, std::vector<UnitEvent>(log.begin(), log.begin() + 5));
        const auto unacknowledged = std::make_shared<UnacknowledgedPackets>();

        std::unique_ptr<DeviceWorker> first;
        if (c.first_reads)
            first = std::make_unique<ReadingMZOWorker>(simulator.port_name(), UNIT, codes, DB_FILE_NAME, timing);
        else
            first = std::make_unique<MonitoringWorker>(simulator.port_name(), codes, DB_FILE_NAME, timing);
        first->share_unacknowledged_packets(unacknowledged);
        WorkerRun failing(std::move(first));
        failing.on_packet_stored([this, &c](int packet, DeviceWorker&) {
            if (packet == 1)
                c.fail_acknowledgement(simulator);
        });
        failing.start();
        ASSERT_TRUE(failing.wait_released(30s));
        EXPECT_EQ(failing.errors, QStringList{MZO_READING_ERROR_MSG});
        ASSERT_EQ(failing.rows.size(), 5);

        if (c.before_second)
            c.before_second(simulator);
        auto second = std::make_unique<MonitoringWorker>(simulator.port_name(), codes, DB_FILE_NAME, timing);
        second->share_unacknowledged_packets(unacknowledged);
        WorkerRun resent(std::move(second));
        resent.start();
        // Stopped once the unit counts its whole log as delivered.
        QElapsedTimer clock;
        clock.start();
        while (!resent.wait_released(20ms)) {
            ASSERT_LT(clock.elapsed(), 30000) << "monitoring never read the unit's log";
            if (simulator.delivered_entries(UNIT) == simulator.log_size(UNIT))
                resent.stop();
        }
        EXPECT_TRUE(resent.errors.isEmpty());

        QList<qint64> second_rows;
        for (const Event& row : resent.rows)
            second_rows << row.number;
        EXPECT_EQ(second_rows, c.second_rows);
        const QList<Event> store = stored_events();
        QList<qint64> numbers;
        for (const Event& event : store)
            numbers << event.number;
        EXPECT_EQ(numbers, c.stored);
        const QList<Event> rows = failing.rows + resent.rows;
        ASSERT_EQ(rows.size(), store.size()) << "the table and the store differ";
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].id, store[i].id);
    }
}

// The short form: one reading and two monitoring runs of 1,000 events with
// faults on 5 % of the requests (no more than six each, to keep it short),
// one of the monitoring runs with acknowledgements failing on purpose,
// then fault storms of fast faults on many requests, which end most readings
// with a failure, also right after a packet was stored, some of them stopped
// by the user right after a packet was stored.
TEST_F(LineFaultsTest, SoakShortForm)
{
    Tally tally;
    constexpr int MAX_FAULTS = 6;
    // The faults that a seed draws come in a fixed order, whichever requests
    // they meet: the first six of these seeds hold every kind, a reply past
    // the timeout among them.
    soak_reading({103, 1000, line_faults(103, 50, MAX_FAULTS), soak_timing()}, tally, 120s);
    soak_monitoring({432, 1000, line_faults(432, 50, MAX_FAULTS), soak_timing()}, tally, 120s);
    // Every 25th packet of a run goes unacknowledged and is resent.
    soak_monitoring({434, 1000, line_faults(434, 50, MAX_FAULTS), soak_timing(), 0, 25}, tally, 180s);

    Tally storms;
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        RandomFaults storm = line_faults(seed, 400, -1);
        // Exceptions weigh most: three in a row after a stored packet leave
        // it unacknowledged.
        storm.kinds = {FaultKind::exception, FaultKind::exception, FaultKind::exception, FaultKind::bad_crc,
                       FaultKind::short_reply};
        WorkerTiming fast = soak_timing();
        fast.attempt_pause = 5ms;
        soak_reading({seed, 200, storm, fast}, storms, 60s);
        // The user's stop right after a stored packet, while its
        // acknowledgement meets the storm.
        soak_reading({seed + 10, 200, storm, fast, int(seed)}, storms, 60s);
        if (seed <= 2) {
            soak_monitoring({seed, 200, storm, fast}, storms, 60s);
            soak_monitoring({seed + 10, 200, storm, fast, int(seed)}, storms, 60s);
        }
    }
    tally.print("soak, 5 % of requests");
    EXPECT_GT(tally.faults.late, 0);
    EXPECT_GT(tally.restarts_after_unacknowledged_packet, 0);
    storms.print("soak, fault storms");
    // The storms reach both failure endings, not only the plain one.
    EXPECT_GT(storms.failed - storms.failed_with_unacknowledged_packet, 0);
    EXPECT_GT(storms.failed_with_unacknowledged_packet, 0);
}

// The long form, on demand (see the top of this file).
TEST_F(LineFaultsTest, SoakLongForm)
{
    const int seeds = qEnvironmentVariableIntValue("MZO_SOAK_SEEDS");
    if (seeds <= 0)
        GTEST_SKIP() << "set MZO_SOAK_SEEDS to run the long soak";
    const int events = qEnvironmentVariableIsSet("MZO_SOAK_EVENTS") ? qEnvironmentVariableIntValue("MZO_SOAK_EVENTS")
                                                                   : 10000;
    const int first_seed =
        qEnvironmentVariableIsSet("MZO_SOAK_FIRST_SEED") ? qEnvironmentVariableIntValue("MZO_SOAK_FIRST_SEED") : 1000;
    Tally readings;
    Tally monitoring;
    for (int i = 0; i < seeds; ++i) {
        const auto seed = static_cast<std::uint32_t>(first_seed + i);
        soak_reading({seed, events, line_faults(seed, 50, -1), soak_timing()}, readings, 60min);
        readings.print("long soak, readings so far");
        // Every 40th packet of a run goes unacknowledged and is resent.
        soak_monitoring({seed, events, line_faults(seed + 500, 50, -1), soak_timing(), 0, 40}, monitoring, 60min);
        monitoring.print("long soak, monitoring so far");
    }
    readings.print("long soak, readings");
    monitoring.print("long soak, monitoring");
    EXPECT_GT(monitoring.restarts_after_unacknowledged_packet, 0);
}

#endif  // Q_OS_UNIX
