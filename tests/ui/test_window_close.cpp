// Closing the main window while monitoring runs ends the whole process
// cleanly and promptly: the program's own start-up runs in a child process
// (mzo_window_driver, which starts monitoring and closes the window as a
// user would) against the simulated unit served from this process.
#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "device/commands.h"
#include "device/port_lock.h"
#include "device/ports.h"
#include "simulator.h"
#include "store/crud.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"
#include "unit_log.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <vector>

namespace {

// The number after `word` on a line of its own in `output`; -1 when missing.
qint64 stamp(const QString& output, const QString& word)
{
    const QRegularExpression line(QStringLiteral("^%1 (\\d+)$").arg(word), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(output);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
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
        MzoSimulator::Options options;
        options.link_path = workdir.file(QStringLiteral("ttyMZO"));
        options.pace = c.paced;
        MzoSimulator simulator(options);
        simulator.add_unit(1, generate_log(c.unit_events, 11));
        simulator.start();
        const QString port = simulator.port_name();
        {
            Session store = open_store();
            remember_combobox(store, port);  // the window starts with this port chosen
        }

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QString::fromLatin1(EXTRA_PORTS_ENV), port);
        environment.insert(QStringLiteral("MZO_DRIVER_ROWS"), QString::number(c.rows_before_close));
        environment.insert(QStringLiteral("MZO_DRIVER_CLOSE_DELAY_MS"), QString::number(c.close_delay_ms));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(workdir.path());
        program.start(QStringLiteral(MZO_WINDOW_DRIVER), QStringList());
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(program.waitForFinished(60000)) << "the process ends";

        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "no crash";
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(out.startsWith(QStringLiteral("started\n"))) << out.toStdString();
        const qint64 closing = stamp(out, QStringLiteral("closing"));
        const qint64 exiting = stamp(out, QStringLiteral("exiting"));
        ASSERT_GE(closing, 0) << out.toStdString();
        ASSERT_GE(exiting, closing) << out.toStdString();
        // A hang guard only; the time itself is reported.
        EXPECT_LT(exiting - closing, 30000) << "from the close to the end of the program";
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
        std::cout << "[ close    ] " << c.name << ": " << (exiting - closing) << " ms from the close to the end\n";
        ::testing::Test::RecordProperty(c.paced ? "close_during_burst_ms" : "close_during_pause_ms",
                                        int(exiting - closing));

        EXPECT_FALSE(err.contains(QStringLiteral("QThread"))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Мониторинг остановлен"))) << err.toStdString();
        // The worker closed its client: its lock file went with it, and the port opens.
        EXPECT_FALSE(QFile::exists(serial_port_lock_file_path(port)));
        EXPECT_TRUE(port_is_usable(port));
        if (c.paced) {
            EXPECT_LT(simulator.unread_count(1), c.unit_events) << "the close came during the burst";
            EXPECT_GT(simulator.unread_count(1), 0);
            Session store = get_session();
            EXPECT_EQ(count_events(store), c.unit_events - simulator.unread_count(1))
                << "every packet the unit counts as delivered was stored";
        }
    }
}

}  // namespace

#endif  // Q_OS_UNIX
