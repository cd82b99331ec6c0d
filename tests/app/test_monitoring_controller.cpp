// Monitoring as a controller, without a window: the bounds of its bursts,
// its rows held back while an import replaces the store, failures, and the
// port held by a stopped worker until its release.
#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "app/file_import.h"
#include "app/monitoring.h"
#include "app_fixture.h"
#include "core/exceptions.h"
#include "unit_log.h"

#include <QEventLoop>
#include <QFile>

namespace {

class MonitoringControllerTest : public ControllerTest {
protected:
    MonitoringControllerTest()
    {
        monitoring.set_worker_timing(FAST_TIMING);
        monitoring.set_store_path(DB_FILE_NAME);
        using M = MonitoringController;
        QObject::connect(&monitoring, &M::burst_started, [this] { announced << QStringLiteral("burst_started"); });
        QObject::connect(&monitoring, &M::burst_ended, [this] { announced << QStringLiteral("burst_ended"); });
        QObject::connect(&monitoring, &M::new_table_row, [this](const Event& event) {
            announced << QStringLiteral("row");
            rows << event.number;
        });
        QObject::connect(&monitoring, &M::waiting_dialog,
                         [this](bool show) { announced << QStringLiteral("waiting_dialog(%1)").arg(show); });
        QObject::connect(&monitoring, &M::failed,
                         [this](const QString& message) { announced << "failed(" + message + ")"; });
        QObject::connect(&monitoring, &M::refill_table, [this] {
            announced << QStringLiteral("refill_table");
            // As the window does: every stored event shown afresh.
            const QList<Event> events = stored_events();
            monitoring.rows_shown_up_to(events.isEmpty() ? 0 : events.last().id);
        });
    }
    ~MonitoringControllerTest() override
    {
        monitoring.stop();
        monitoring.wait();
    }

    int count(const QString& name) const { return announced.count(name); }

    MonitoringController monitoring{codes, unacknowledged};
    QList<qint64> rows;
};

// An import beside monitoring: its import_started holds monitoring's rows
// back, its import_ended lets the table be filled afresh from the store, and
// monitoring's later rows follow above that.
TEST_F(MonitoringControllerTest, TheImportsBatchHoldsMonitoringsRowsBackUntilItsEnd)
{
    simulator.add_unit(1, generate_log(41, 11));
    monitoring.start(simulator.port_name());
    ASSERT_TRUE(wait_until([this] { return count("burst_ended") == 1; }));
    QStringList first_burst{"burst_started", "waiting_dialog(1)"};
    for (int row = 0; row < 41; ++row)
        first_burst << QStringLiteral("row");
    first_burst << "waiting_dialog(0)" << "burst_ended";
    EXPECT_EQ(announced, first_burst) << "a burst of more than 40 between its bounds";

    FileImportController file_import(unacknowledged);
    QObject::connect(&file_import, &FileImportController::import_started, &monitoring, &MonitoringController::hold_rows);
    QObject::connect(&file_import, &FileImportController::import_ended, &monitoring, &MonitoringController::release_rows);
    bool imported = false;
    QObject::connect(&file_import, &FileImportController::succeeded, [&] { imported = true; });
    // A burst of monitoring while the import begins: its rows are held back.
    QObject::connect(&file_import, &FileImportController::import_started, [&] {
        announced.clear();
        for (const UnitEvent& event : generate_log(2, 12))
            simulator.append_event(1, event);
        ASSERT_TRUE(wait_until([this] { return count("burst_ended") == 1; }));
    });
    file_import.start(source_path(QStringLiteral("tests/data/export_three_events.txt")),
                                   DB_FILE_NAME);
    ASSERT_TRUE(wait_until([&] { return imported && count("refill_table") == 1; }));
    EXPECT_EQ(announced, (QStringList{"burst_started", "waiting_dialog(0)", "burst_ended", "refill_table"}))
        << "no row of the burst during the import";
    EXPECT_EQ(stored_events().size(), 3) << "the file's events replaced all others";

    announced.clear();
    rows.clear();
    simulator.append_event(1, generate_log(1, 13).front());
    ASSERT_TRUE(wait_until([this] { return count("burst_ended") == 1; }));
    EXPECT_EQ(announced, (QStringList{"burst_started", "row", "waiting_dialog(0)", "burst_ended"}));
    EXPECT_EQ(rows, QList<qint64>{44});
}

// A failure of the running worker is announced once; monitoring is then
// stopped, and the stopped worker holds the port until its release.
TEST_F(MonitoringControllerTest, AFailureIsAnnouncedOnceAndThePortIsFreeOnceReleased)
{
    simulator.add_unit(1, generate_log(3, 21));
    monitoring.start(simulator.port_name());
    ASSERT_TRUE(wait_until([this] { return count("burst_ended") == 1; }));
    simulator.update_faults(1, [](UnitFaults& f) { f.silent = true; });
    ASSERT_TRUE(wait_until([this] { return count("failed(" + MZO_READING_ERROR_MSG + ")") == 1; }));
    EXPECT_TRUE(monitoring.is_running()) << "the one who shows the failure stops monitoring";

    bool released = false;
    QObject::connect(&monitoring, &MonitoringController::port_released, [&] { released = true; });
    monitoring.stop();
    EXPECT_FALSE(monitoring.is_running());
    EXPECT_EQ(monitoring.holds_port(), !released);
    ASSERT_TRUE(wait_until([&] { return !monitoring.holds_port(); }));
    EXPECT_TRUE(released);
    EXPECT_EQ(monitoring.state(), MonitoringController::State::idle) << "stopping until the release";
    EXPECT_EQ(count("failed(" + MZO_READING_ERROR_MSG + ")"), 1);

    // A new start reads on.
    simulator.clear_faults(1);
    simulator.append_event(1, generate_log(1, 22).front());
    announced.clear();
    monitoring.start(simulator.port_name());
    ASSERT_TRUE(wait_until([this] { return count("burst_ended") == 1; }));
    EXPECT_EQ(rows.last(), 4);
}

}  // namespace

#endif  // Q_OS_UNIX
