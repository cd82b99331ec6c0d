// Closing the main window while monitoring runs ends the whole process
// cleanly and promptly (once an acknowledgement under way has completed):
// the program's own start-up runs in a child process
// (mzo_window_driver, which starts monitoring and closes the window as a
// user would) against the simulated unit served from this process.
#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "device/commands.h"
#include "device/port_lock.h"
#include "device/ports.h"
#include "simulator.h"
#include "store/crud.h"
#include "support/linked_unit.h"
#include "support/process_output.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"
#include "unit_log.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Starts the program's stand-in for the user in `workdir`, the window's port
// being `port`, with the stand-in's own settings.
void start_driver(QProcess& program, const TempWorkdir& workdir, const QString& port,
                  std::initializer_list<std::pair<const char*, QString>> settings)
{
    {
        Session store = open_store();
        remember_combobox(store, port);  // the window starts with this port chosen
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QString::fromLatin1(EXTRA_PORTS_ENV), port);
    for (const auto& [name, value] : settings)
        environment.insert(QString::fromLatin1(name), value);
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(workdir.path());
    program.start(QStringLiteral(MZO_WINDOW_DRIVER), QStringList());
}

// Once the program has ended: no crash, exit status 0, no thread left running,
// monitoring stopped, the port's lock file gone and the port free. Returns the
// milliseconds from the window's close to the program's end (-1 when they
// were not both reported), which are also printed under `what`; the end's own
// stamp goes to `exiting_stamp` when given.
qint64 expect_clean_end(QProcess& program, const QString& port, const std::string& what,
                        qint64* exiting_stamp = nullptr)
{
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "no crash";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(out.startsWith(QStringLiteral("started\n"))) << out.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("QThread"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Мониторинг остановлен"))) << err.toStdString();
    // The worker closed its client: its lock file went with it, and the port opens.
    EXPECT_FALSE(QFile::exists(serial_port_lock_file_path(port)));
    EXPECT_TRUE(port_is_usable(port));
    const qint64 closing = stamp(out, QStringLiteral("closing"));
    const qint64 exiting = stamp(out, QStringLiteral("exiting"));
    if (exiting_stamp)
        *exiting_stamp = exiting;
    if (closing < 0 || exiting < closing) {
        ADD_FAILURE() << "the close and the end are not both reported: " << out.toStdString();
        return -1;
    }
    std::cout << "[ close    ] " << what << ": " << (exiting - closing) << " ms from the close to the end\n";
    return exiting - closing;
}

TEST(WindowClose, ClosingWhileMonitoringRunsEndsTheProcessCleanly)
{
    const struct {
        const char* name;
        int unit_events;
        bool paced;
        int rows_before_close;
        int close_delay_ms;
    } cases[] = {
        // The worker sleeps in its real 5-second pause between polls.
        {"in the pause between polls", 5, false, 5, 500},
        // At the real line rate, with the waiting dialog of the batch open.
        {"during a burst of 200", 200, true, 16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkdir workdir;
        MzoSimulator simulator(linked_unit_options(workdir, c.paced));
        simulator.add_unit(1, generate_log(c.unit_events, 11));
        simulator.start();
        const QString port = simulator.port_name();

        QProcess program;
        start_driver(program, workdir, port,
                     {{"MZO_DRIVER_ROWS", QString::number(c.rows_before_close)},
                      {"MZO_DRIVER_CLOSE_DELAY_MS", QString::number(c.close_delay_ms)}});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(program.waitForFinished(60000)) << "the process ends";

        qint64 exiting = -1;
        const qint64 close_to_end_ms = expect_clean_end(program, port, c.name, &exiting);
        // A hang guard only; the time itself is reported.
        EXPECT_LT(close_to_end_ms, 30000) << "from the close to the end of the program";
        if (!c.paced) {
            // The pause began with the last poll's reply, after the poll came
            // in: had it run out in full, the program would end 5 s after
            // that at least, however slow the machine (both clocks are the
            // system's monotonic one).
            const std::vector<RequestRecord> requests = simulator.requests();
            ASSERT_FALSE(requests.empty());
            const qint64 last_poll = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         requests.back().time.time_since_epoch())
                                         .count();
            EXPECT_LT(exiting - last_poll, 5000) << "the close woke the worker's pause";
        }
        ::testing::Test::RecordProperty(c.paced ? "close_during_burst_ms" : "close_during_pause_ms",
                                        int(close_to_end_ms));
        if (c.paced) {
            EXPECT_LT(simulator.unread_count(1), c.unit_events) << "the close came during the burst";
            EXPECT_GT(simulator.unread_count(1), 0);
            Session store = get_session();
            EXPECT_EQ(count_events(store), c.unit_events - simulator.unread_count(1))
                << "every packet the unit counts as delivered was stored";
        }
    }
}

// Closed while monitoring repeats the acknowledgement of a stored packet to a
// unit that stopped answering right after it: the window goes at once, the
// acknowledgement completes (here at its third attempt, so that the unit
// counts the packet as delivered and will not hand it out again), and then
// the process ends cleanly.
TEST(WindowClose, ClosingDuringAnAcknowledgementCompletesItAndEndsCleanly)
{
    TempWorkdir workdir;
    MzoSimulator simulator(linked_unit_options(workdir));
    simulator.add_unit(1, generate_log(5, 11));
    simulator.update_faults(1, [](UnitFaults& f) { f.fail_acknowledgements = 2; });
    simulator.start();
    const QString port = simulator.port_name();
    const QString close_file = workdir.file(QStringLiteral("close-now"));

    QProcess program;
    start_driver(program, workdir, port, {{"MZO_DRIVER_CLOSE_FILE", close_file}});
    ASSERT_TRUE(program.waitForStarted(10000));

    // The packet is stored and its first acknowledging count request is out.
    const auto acknowledging = [&simulator] {
        int counts = -1;
        for (const RequestRecord& request : simulator.requests())
            counts = request.start_register == sim::PACKET_REGISTER ? 0 : counts < 0 ? counts : counts + 1;
        return counts >= 1;
    };
    QElapsedTimer waited;
    waited.start();
    while (!acknowledging() && waited.elapsed() < 30000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(acknowledging()) << QString::fromUtf8(program.readAllStandardOutput()).toStdString();
    {
        QFile close_now(close_file);
        ASSERT_TRUE(close_now.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(program.waitForFinished(60000)) << "the process ends";

    const qint64 close_to_end_ms = expect_clean_end(program, port, "during the acknowledgement");
    // A hang guard only: two reply timeouts and two pauses of 1 s remain at most.
    EXPECT_LT(close_to_end_ms, 30000) << "from the close to the end of the program";
    ::testing::Test::RecordProperty("close_during_acknowledgement_ms", int(close_to_end_ms));
    EXPECT_EQ(simulator.delivered_entries(1), 5) << "the acknowledgement completed";
    Session store = get_session();
    EXPECT_EQ(count_events(store), 5);
}

}  // namespace

#endif  // Q_OS_UNIX
