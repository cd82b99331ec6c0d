// The rules every job keeps, on the one owner of the line, the store and the
// jobs, without a window: one job on the line at a time, a reading run on an
// emptied store, the import beside monitoring, one memory of unacknowledged
// packets for every job, and nothing started once the program is leaving.
#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "app/job_center.h"
#include "app/start_refusal.h"
#include "core/exceptions.h"
#include "app_fixture.h"
#include "store/crud.h"
#include "support/export_lines.h"
#include "unit_log.h"

#include <QSet>

namespace {

class JobCenterTest : public ControllerTest {
protected:
    JobCenterTest()
    {
        jobs.set_worker_timing(FAST_TIMING);
        QObject::connect(&jobs, &JobCenter::store_emptied, [this] { announced << QStringLiteral("store_emptied"); });
        QObject::connect(&jobs.reading_run(), &ReadingRunController::unit_started,
                         [this](int adress) { announced << QStringLiteral("unit_started(%1)").arg(adress); });
        QObject::connect(&jobs, &JobCenter::line_wait_started, [this] { announced << QStringLiteral("line_wait"); });
        QObject::connect(&jobs.monitoring(), &MonitoringController::port_released,
                         [this] { announced << QStringLiteral("monitoring_released"); });
    }

    // Runs a reading of `adresses` to its end.
    JobStart read(const QList<int>& adresses)
    {
        bool finished = false;
        const QMetaObject::Connection done = QObject::connect(
            &jobs.reading_run(), &ReadingRunController::run_finished, [&finished] { finished = true; });
        const JobStart start = jobs.start_reading(adresses);
        if (start.started) {
            EXPECT_TRUE(wait_until([&finished] { return finished; }));
        }
        QObject::disconnect(done);
        return start;
    }

    // Two earlier events, numbered 1 and 2.
    void write_events_for_test()
    {
        QList<Event> events;
        for (qint64 number : {1, 2}) {
            Event event;
            event.number = number;
            event.date_time = make_naive_datetime(QDate(2023, 5, 1), QTime(10, 0, int(number)));
            event.mzo = 1;
            event.event_code = 3;
            event.description = QStringLiteral("Пожар");
            events << event;
        }
        insert_events(store, events);
    }

    static QList<qint64> stored_numbers()
    {
        QList<qint64> numbers;
        for (const Event& event : stored_events())
            numbers << event.number;
        return numbers;
    }

    Session store = open_store();
    JobCenter jobs{store, codes};
};

// A start the rules refuse changes nothing: the store keeps its events and
// no request goes out.
TEST_F(JobCenterTest, AStartTheRulesRefuseChangesNothing)
{
    simulator.add_unit(1, generate_log(3, 5));
    const auto keep = [this] {
        clear_stored_events();
        write_events_for_test();
    };
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::function<JobStart()> start;
        QString refusal;
    } cases[] = {
        {"a reading without a port", [] {}, [this] { return jobs.start_reading({1}); }, QStringLiteral("Выберите порт")},
        {"monitoring without a port", [] {}, [this] { return jobs.start_monitoring(); },
         QStringLiteral("Выберите порт")},
        {"a reading while monitoring runs",
         [this] {
             jobs.set_port(simulator.port_name());
             ASSERT_TRUE(jobs.start_monitoring().started);
         },
         [this] { return jobs.start_reading({1}); }, STOP_MONITORING_FIRST_MSG},
        {"any start once the program is leaving",
         [this] {
             jobs.set_port(simulator.port_name());
             jobs.leave();
         },
         [this] {
             const JobStart reading = jobs.start_reading({1});
             const JobStart import = jobs.start_import(QStringLiteral("нет-такого-файла.txt"));
             EXPECT_FALSE(import.started);
             EXPECT_TRUE(import.refusal.isEmpty());
             EXPECT_FALSE(jobs.start_monitoring().started);
             return reading;
         },
         QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keep();
        c.arrange();
        const std::size_t requests_before = simulator.requests().size();
        const JobStart start = c.start();
        EXPECT_FALSE(start.started);
        EXPECT_EQ(start.refusal, c.refusal);
        EXPECT_FALSE(jobs.reading_run().is_run_in_progress());
        EXPECT_EQ(stored_numbers(), (QList<qint64>{1, 2})) << "the store keeps its events";
        if (c.refusal == STOP_MONITORING_FIRST_MSG) {
            jobs.stop_monitoring();
            ASSERT_TRUE(wait_until([this] { return !jobs.monitoring().holds_port(); }));
        } else {
            EXPECT_EQ(simulator.requests().size(), requests_before) << "nothing went out";
        }
    }
}

// A reading run starts on an emptied store: the earlier events are gone
// before its first unit starts, and the store then holds the unit's log.
TEST_F(JobCenterTest, AReadingRunStartsOnAnEmptiedStore)
{
    simulator.add_unit(2, generate_log(7, 3));
    write_events_for_test();
    jobs.set_port(simulator.port_name());

    const JobStart start = read({2});
    ASSERT_TRUE(start.started);
    EXPECT_EQ(announced.mid(0, 2), (QStringList{"store_emptied", "unit_started(2)"}));
    EXPECT_EQ(stored_numbers(), (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(jobs.events_origin().kind, EventsOrigin::READING);
    EXPECT_EQ(jobs.events_origin().total_events, 7);
    EXPECT_TRUE(jobs.clock_started());
    EXPECT_GT(jobs.received_total(), 0) << "the run's traffic reaches the totals";
}

// A stopped monitoring worker that still acknowledges its packet holds the
// port: the reading waits for its release, announced, and only then starts.
TEST_F(JobCenterTest, AReadingWaitsForAStoppedMonitoringToLetGoOfTheLine)
{
    simulator.add_unit(1, generate_log(5, 9));
    simulator.update_faults(1, [](UnitFaults& f) { f.fail_acknowledgements = 2; });
    jobs.set_worker_timing(WorkerTiming{300ms, 100ms});
    jobs.set_port(simulator.port_name());
    ASSERT_TRUE(jobs.start_monitoring().started);
    ASSERT_TRUE(wait_until([this] {
        for (const RequestRecord& request : simulator.requests())
            if (request.start_register == sim::PACKET_REGISTER)
                return true;
        return false;
    }));
    jobs.stop_monitoring();
    ASSERT_TRUE(jobs.monitoring().holds_port()) << "the acknowledgement goes on";
    announced.clear();

    ASSERT_TRUE(read({1}).started);
    const int released = announced.indexOf(QStringLiteral("monitoring_released"));
    ASSERT_GE(released, 0) << announced.join(',').toStdString();
    EXPECT_LT(announced.indexOf(QStringLiteral("line_wait")), released);
    EXPECT_LT(released, announced.indexOf(QStringLiteral("unit_started(1)")));
}

// An import beside a running monitoring holds monitoring's rows until its
// end; then every stored event is to be shown afresh, and monitoring goes on.
TEST_F(JobCenterTest, AnImportBesideMonitoringEndsWithEveryStoredEventShownAfresh)
{
    simulator.add_unit(1, {}, 1000);
    jobs.set_port(simulator.port_name());
    ASSERT_TRUE(jobs.start_monitoring().started);
    ASSERT_TRUE(wait_until([this] { return simulator.requests().size() >= 2; }));

    const QString file = workdir.file(QStringLiteral("три.txt"));
    workdir.write_file(QStringLiteral("три.txt"), numbered_export_file(3));
    QList<Event> shown;
    bool refilled = false;
    QObject::connect(&jobs, &JobCenter::events_to_show, [&](const QList<Event>& events) {
        shown = events;
        refilled = true;
    });
    ASSERT_TRUE(jobs.start_import(file).started) << "beside a running monitoring, at once";
    ASSERT_TRUE(wait_until([&refilled] { return refilled; }));
    QList<qint64> numbers;
    for (const Event& event : shown)
        numbers << event.number;
    EXPECT_EQ(numbers, stored_numbers());
    EXPECT_TRUE(numbers.mid(0, 3) == (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(jobs.events_origin().kind, EventsOrigin::FILE);

    // Monitoring's next rows come above them, and the origin says monitoring.
    QList<qint64> monitored;
    QObject::connect(&jobs.monitoring(), &MonitoringController::new_table_row,
                     [&monitored](const Event& event) { monitored << event.number; });
    simulator.append_event(1, generate_log(1, 4).front());
    ASSERT_TRUE(wait_until([&monitored] { return !monitored.isEmpty(); }));
    EXPECT_EQ(monitored, (QList<qint64>{1000}));
    EXPECT_EQ(jobs.events_origin().kind, EventsOrigin::MONITORING);
    jobs.stop_monitoring();
}

// One memory of unacknowledged packets for every job: a packet the reading
// stored but could not acknowledge, handed out again by the unit, is not
// stored twice by monitoring.
TEST_F(JobCenterTest, APacketStoredByOneJobIsNotStoredAgainByAnother)
{
    simulator.add_unit(1, generate_log(6, 21));
    simulator.update_faults(1, [](UnitFaults& f) {
        f.fail_acknowledgements = CONNECTION_ATTEMPTS_COUNT;
        f.forget_unacknowledged_packet = true;
    });
    jobs.set_port(simulator.port_name());
    ASSERT_TRUE(read({1}).started);
    const QList<qint64> after_reading = stored_numbers();
    ASSERT_FALSE(after_reading.isEmpty());

    simulator.clear_requests();
    ASSERT_TRUE(jobs.start_monitoring().started);
    ASSERT_TRUE(wait_until([this] {
        int packets = 0;
        for (const RequestRecord& request : simulator.requests())
            packets += request.start_register == sim::PACKET_REGISTER;
        return packets >= 1;
    }));
    // The packet's acknowledgement, then a quiet poll: the unit has nothing more.
    ASSERT_TRUE(wait_until([this] {
        const std::vector<RequestRecord> requests = simulator.requests();
        return requests.size() >= 3 && requests.back().start_register == sim::COUNT_REGISTER &&
               requests[requests.size() - 2].start_register == sim::COUNT_REGISTER;
    }));
    jobs.stop_monitoring();
    ASSERT_TRUE(wait_until([this] { return !jobs.monitoring().holds_port(); }));
    const QList<qint64> numbers = stored_numbers();
    EXPECT_EQ(QSet<qint64>(numbers.begin(), numbers.end()).size(), numbers.size()) << "no event stored twice";
    EXPECT_EQ(numbers.size(), 6);
}

}  // namespace

#endif
