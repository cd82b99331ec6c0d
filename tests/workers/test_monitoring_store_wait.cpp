// Monitoring beside an import: the import holds the store in one write
// transaction for as long as it takes. A packet that monitoring fetches
// meanwhile waits for the commit instead of failing; a stop ends the wait.
#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "core/events_codes.h"
#include "device/commands.h"
#include "device/ports.h"
#include "simulator.h"
#include "store/crud.h"
#include "store/event_stream.h"
#include "support/events.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"
#include "support/worker_run.h"
#include "unit_log.h"
#include "workers/threads.h"

#include <QCoreApplication>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr int UNIT = 1;
constexpr int UNREAD_EVENTS = 3;
// Longer than the bounded wait every connection has by default, so that
// without the unbounded wait the packet would fail as "database is locked".
constexpr auto IMPORT_LASTS = DEFAULT_BUSY_TIMEOUT + 1500ms;

class MonitoringBesideImport : public ::testing::Test {
protected:
    MonitoringBesideImport()
    {
        Session store = open_store();
        clear_events_db(store);
        simulator.add_unit(UNIT, generate_log(UNREAD_EVENTS, 5));
        simulator.start();
    }

    // Starts monitoring; its signals are recorded in `run`.
    void start_monitoring()
    {
        run = std::make_unique<WorkerRun>(
            std::make_unique<MonitoringWorker>(simulator.port_name(), codes, DB_FILE_NAME, WorkerTiming{50ms, 100ms}));
        run->start();
    }
    QList<qint64> rows() const { return numbers_of(run->rows); }

    // Waits until monitoring has asked for a packet: it is fetched, and the
    // worker now stores it (or is about to).
    bool packet_requested() const
    {
        return QTest::qWaitFor([this] { return !simulator.requests_to(DATA_PACKET_REGISTER).empty(); }, 10000);
    }

    TempWorkdir workdir;
    const std::shared_ptr<const CodesDictionary> codes =
        std::make_shared<const CodesDictionary>(get_codes_dictionary());
    MzoSimulator simulator;
    std::unique_ptr<WorkerRun> run;
};

TEST_F(MonitoringBesideImport, APacketWaitsForTheImportsCommit)
{
    Session importer = get_session();
    auto import = std::make_unique<EventsReplacement>(importer);
    Event imported;
    imported.number = 900;
    imported.date_time = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    imported.event_code = 1;
    import->add(imported);

    start_monitoring();
    ASSERT_TRUE(packet_requested());
    QTest::qWait(int(std::chrono::milliseconds(IMPORT_LASTS).count()));
    EXPECT_TRUE(rows().isEmpty()) << "the packet waits while the import's transaction is open";
    import->commit();
    import.reset();

    ASSERT_TRUE(QTest::qWaitFor([this] { return rows().size() == UNREAD_EVENTS; }, 10000));
    run->stop();
    ASSERT_TRUE(run->wait_released(10s));
    EXPECT_TRUE(run->errors.isEmpty()) << run->errors.join('\n').toStdString();
    EXPECT_EQ(rows(), (QList<qint64>{1, 2, 3}));
    Session reader = get_session();
    EXPECT_EQ(count_events(reader), 1 + UNREAD_EVENTS) << "the imported event, then the packet";
    EXPECT_EQ(simulator.unread_count(UNIT), 0);
}

TEST_F(MonitoringBesideImport, AStopEndsTheWaitQuietly)
{
    Session importer = get_session();
    EventsReplacement import(importer);  // never committed while monitoring waits

    start_monitoring();
    ASSERT_TRUE(packet_requested());
    QTest::qWait(300);
    run->stop();
    // A wait that only a time limit ended would leave a failure (the store
    // was locked); one that nothing ends would never release.
    ASSERT_TRUE(run->wait_released(30s)) << "the stop ends the wait";

    EXPECT_TRUE(run->errors.isEmpty()) << "a stop is no failure of the store: "
                                       << run->errors.join('\n').toStdString();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(simulator.unread_count(UNIT), UNREAD_EVENTS) << "the packet was not stored, so not acknowledged";
    EXPECT_TRUE(port_is_usable(simulator.port_name()));
}

}  // namespace

#endif  // Q_OS_UNIX
