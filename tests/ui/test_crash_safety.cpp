// The program killed outright (SIGKILL) in the middle of its work: during a
// reading run and during a long import. The store it leaves must be whole
// (SQLite's own integrity check, its write-ahead log recovered by a normal
// open), hold only whole packets or nothing of the import, and the next start
// in the same working directory must be clean, the killed run's events kept
// in the archive before the start empties the store. Also: the window closed during
// an import ends the process cleanly and promptly.
//
// The program runs as a child process: mzo_window_driver, the program's own
// start-up with a stand-in for the user (window_driver.cpp), copied into the
// working directory so that its logs/ land there. The test watches the store
// through connections of its own and ends the child when the store shows the
// moment it wants.
#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "device/port_lock.h"
#include "device/ports.h"
#include "simulator.h"
#include "store/crud.h"
#include "support/linked_unit.h"
#include "support/environment_variable.h"
#include "support/export_lines.h"
#include "support/file_contents.h"
#include "support/process_output.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"
#include "ui/critical_error.h"
#include "ui/startup.h"
#include "unit_log.h"

#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>

namespace {

constexpr int UNIT = 1;
const QString DRIVER_COPY = QStringLiteral("bin/mzo_window_driver");

// Waits until `condition` holds, looking every 10 ms; false after `timeout_ms`.
bool poll_until(const std::function<bool()>& condition, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The stored events as another program sees them: a read-only connection,
// which never waits for the writer (write-ahead log). -1 while the store
// cannot be read yet.
qint64 stored_events_read_only()
{
    sqlite3* db = nullptr;
    qint64 count = -1;
    if (sqlite3_open_v2("sqlite.db", &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM event", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

// True while another connection holds the store's write lock (the import's
// transaction). Takes no lock of its own for longer than the question.
bool store_write_locked()
{
    sqlite3* db = nullptr;
    bool locked = false;
    if (sqlite3_open_v2("sqlite.db", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        locked = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY;
        if (!locked)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return locked;
}

// True once the program has written `line` on its output, which stays unread.
bool has_said(QProcess& program, const QString& line)
{
    program.waitForReadyRead(0);
    return QString::fromUtf8(program.peek(program.bytesAvailable())).contains(line);
}

// SQLite's verdict on the whole file, through a normal connection: the open
// recovers the write-ahead log as the program's next start would.
QString integrity_check()
{
    Session store = get_session();
    sqlite3_stmt* stmt = nullptr;
    QString verdict;
    if (sqlite3_prepare_v2(store.handle(), "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            verdict += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return verdict;
}

class CrashSafetyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkdir(workdir.file(QStringLiteral("bin"))));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MZO_WINDOW_DRIVER), workdir.file(DRIVER_COPY)));
    }

    // A unit on the line whose port the program remembers as its last choice.
    void serve_unit(int events, bool paced)
    {
        simulator.emplace(linked_unit_options(workdir, paced));
        simulator->add_unit(UNIT, generate_log(events, 21));
        simulator->start();
        Session store = open_store();
        remember_combobox(store, simulator->port_name());
    }

    void start_program(QProcess& program, const std::map<QString, QString>& settings)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (simulator)
            environment.insert(QString::fromLatin1(EXTRA_PORTS_ENV), simulator->port_name());
        for (const auto& [name, value] : settings)
            environment.insert(name, value);
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(workdir.path());
        program.start(workdir.file(DRIVER_COPY), QStringList());
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    // What a program that should end by itself printed; killed if it has
    // not ended within `timeout_ms`.
    struct Output {
        bool ended = false;
        QString out;
        QString err;
    };
    static Output wait_for_end(QProcess& program, int timeout_ms)
    {
        Output output;
        output.ended = program.waitForFinished(timeout_ms);
        output.out = QString::fromUtf8(program.readAllStandardOutput());
        output.err = QString::fromUtf8(program.readAllStandardError());
        if (!output.ended)
            program.kill();
        return output;
    }

    // SIGKILL, nothing the program could answer.
    static void kill_program(QProcess& program)
    {
        program.kill();
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << "the kill ended it, nothing else";
    }

    QString log_text() const { return read_text(workdir.file(QStringLiteral("bin/logs/mzo.log"))); }

    // The next start in the same directory: no box, the event table emptied
    // by the start-up, the remembered port still chosen, the log's start
    // record, and the status of a normal close.
    void expect_clean_start()
    {
        QProcess program;
        start_program(program, {{QStringLiteral("MZO_DRIVER_ACTION"), QStringLiteral("start")}});
        ASSERT_TRUE(program.waitForFinished(30000)) << "the start ends with the window's close";
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << out.toStdString() << err.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("box "))) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("ошибка"))) << "both dictionaries loaded";
        const QString port = simulator ? simulator->port_name() : QStringLiteral("Не выбран");
        EXPECT_TRUE(out.contains(QStringLiteral("shown rows=0 stored=0 port=: %1\n").arg(port))) << out.toStdString();
        EXPECT_GE(stamp(out, QStringLiteral("exiting")), 0) << out.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("[INFO] - Старт работы программы"))) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("QThread"))) << err.toStdString();
        EXPECT_EQ(integrity_check(), QStringLiteral("ok"));
        Session store = get_session();
        EXPECT_EQ(count_events(store), 0);
    }

    TempWorkdir workdir;
    std::optional<MzoSimulator> simulator;
    EnvironmentVariable archive_folder{"MZO_ARCHIVE_DIR", QFile::encodeName(workdir.file(QStringLiteral("Архив")))};
};

TEST_F(CrashSafetyTest, KilledDuringAReadingLeavesWholePacketsAndStartsCleanly)
{
    const struct {
        const char* name;
        bool paced;
        int unit_events;
        int stored_before_kill;
    } cases[] = {
        // Most of the time goes to waiting for the unit's replies.
        {"at the line rate", true, 2000, 24},
        // Packets come back to back: the kill is likely to meet a commit.
        {"packets back to back", false, 20000, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = workdir.file(QStringLiteral("Архив ") + c.name);
        archive_folder.set(QFile::encodeName(archive));
        serve_unit(c.unit_events, c.paced);
        QProcess program;
        start_program(program, {{QStringLiteral("MZO_DRIVER_ACTION"), QStringLiteral("read")}});
        ASSERT_TRUE(poll_until([&] { return stored_events_read_only() >= c.stored_before_kill; }, 30000))
            << program.readAllStandardOutput().toStdString();
        kill_program(program);
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QStringLiteral("reading\n"))) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("box "))) << out.toStdString();

        EXPECT_EQ(integrity_check(), QStringLiteral("ok"));
        Session store = get_session();
        const QList<Event> stored = get_all_events(store);
        EXPECT_GE(stored.size(), c.stored_before_kill);
        EXPECT_LT(stored.size(), c.unit_events) << "the kill came during the reading";
        EXPECT_EQ(stored.size() % 8, 0) << "whole packets only";
        for (int i = 0; i < stored.size(); ++i)
            ASSERT_EQ(stored[i].number, i + 1) << "each event once, in the unit's order";
        std::cout << "[ killed   ] " << c.name << ": " << stored.size() << " events stored\n";

        expect_clean_start();
        // The killed run wrote no entry; the next start kept its events.
        const QStringList entries = QDir(archive).entryList({QStringLiteral("*.txt")}, QDir::Files);
        ASSERT_EQ(entries.size(), 1) << entries.join(' ').toStdString();
        EXPECT_TRUE(entries[0].contains(QStringLiteral(" Восстановлено"))) << entries[0].toStdString();
        const QStringList lines =
            read_text(QDir(archive).filePath(entries[0])).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), stored.size() + 1) << "the header and every stored event";
        EXPECT_TRUE(lines.last().startsWith(QString::number(stored.size()) + QLatin1Char('\t')));
        simulator.reset();
        QFile::remove(QStringLiteral("sqlite.db"));
    }
}

TEST_F(CrashSafetyTest, KilledDuringAnImportLeavesNoneOfItsEventsAndStartsCleanly)
{
    const QString file = workdir.file(QStringLiteral("импорт.txt"));
    workdir.write_file(QStringLiteral("импорт.txt"), numbered_export_file(200000));
    QProcess program;
    start_program(program, {{QStringLiteral("MZO_DRIVER_ACTION"), QStringLiteral("import")},
                            {QStringLiteral("MZO_DRIVER_FILE"), file}});
    ASSERT_TRUE(poll_until(store_write_locked, 30000)) << program.readAllStandardOutput().toStdString();
    // Into the transaction, until some of its pages have gone to the log.
    const QString wal = workdir.file(QStringLiteral("sqlite.db-wal"));
    poll_until([&] { return QFileInfo(wal).size() > 1024 * 1024; }, 3000);
    std::cout << "[ killed   ] the import's log held " << QFileInfo(wal).size() << " bytes\n";
    kill_program(program);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("importing\n"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("box "))) << "the import had not ended: " << out.toStdString();

    EXPECT_EQ(integrity_check(), QStringLiteral("ok"));
    {
        Session store = get_session();
        EXPECT_EQ(count_events(store), 0) << "nothing of an import without its commit";
    }
    expect_clean_start();
}

// The window closed while an import runs: the import stops, the waiting
// dialog goes, and the process ends as after any close.
TEST_F(CrashSafetyTest, ClosingDuringAnImportEndsTheProcessCleanly)
{
    const int count = 200000;
    const QString file = workdir.file(QStringLiteral("импорт.txt"));
    workdir.write_file(QStringLiteral("импорт.txt"), numbered_export_file(count));
    const QString close_file = workdir.file(QStringLiteral("close-now"));
    const struct {
        const char* name;
        bool rows_arriving;
    } cases[] = {
        {"while the file is read", false},
        {"while its rows arrive", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(close_file);
        QFile::remove(workdir.file(QStringLiteral("bin/logs/mzo.log")));
        QProcess program;
        std::map<QString, QString> settings{{QStringLiteral("MZO_DRIVER_ACTION"), QStringLiteral("import")},
                                            {QStringLiteral("MZO_DRIVER_FILE"), file}};
        if (c.rows_arriving)
            settings[QStringLiteral("MZO_DRIVER_ROWS")] = QStringLiteral("1");
        else
            settings[QStringLiteral("MZO_DRIVER_CLOSE_FILE")] = close_file;
        start_program(program, settings);
        if (!c.rows_arriving) {
            // The import is under way (its waiting dialog is up) and holds
            // its transaction: the store is written at start-up too.
            ASSERT_TRUE(poll_until([&] { return has_said(program, QStringLiteral("importing")) && store_write_locked(); },
                                   30000));
            QFile touch(close_file);
            ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
        }
        const auto [ended, out, err] = wait_for_end(program, 60000);
        ASSERT_TRUE(ended) << "the process ends: " << out.toStdString();

        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const qint64 closing = stamp(out, QStringLiteral("closing"));
        const qint64 exiting = stamp(out, QStringLiteral("exiting"));
        ASSERT_GE(closing, 0) << out.toStdString();
        ASSERT_GE(exiting, closing) << out.toStdString();
        // A hang guard only; the time itself is reported.
        EXPECT_LT(exiting - closing, 5000) << "from the close to the end of the program";
        std::cout << "[ close    ] " << c.name << ": " << (exiting - closing) << " ms from the close to the end\n";
        EXPECT_FALSE(out.contains(QStringLiteral("box "))) << out.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("QThread"))) << err.toStdString();
        EXPECT_TRUE(log_text().contains(QStringLiteral("[INFO] - Загрузка данных из файла %1 отменена").arg(file)))
            << log_text().toStdString();

        EXPECT_EQ(integrity_check(), QStringLiteral("ok"));
        Session store = get_session();
        if (c.rows_arriving)
            EXPECT_EQ(count_events(store), count) << "stopped after its commit";
        else
            EXPECT_EQ(count_events(store), 0) << "stopped before its commit";
    }
}

// A whole import of 100,000 lines, its success box answered, then the close:
// the process ends as after any close. (In the sanitizer pass the end brings
// LeakSanitizer's verdict on everything the import and its rows allocated.)
TEST_F(CrashSafetyTest, ClosingAfterAWholeImportEndsTheProcessCleanly)
{
    const int count = 100000;
    const QString file = workdir.file(QStringLiteral("импорт.txt"));
    workdir.write_file(QStringLiteral("импорт.txt"), numbered_export_file(count));
    QProcess program;
    start_program(program, {{QStringLiteral("MZO_DRIVER_ACTION"), QStringLiteral("import")},
                            {QStringLiteral("MZO_DRIVER_FILE"), file},
                            {QStringLiteral("MZO_DRIVER_ROWS"), QString::number(count)},
                            {QStringLiteral("MZO_DRIVER_CLOSE_DELAY_MS"), QStringLiteral("1000")}});
    const auto [ended, out, err] = wait_for_end(program, 120000);
    ASSERT_TRUE(ended) << "the process ends: " << out.toStdString();

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("box Успешно: Данные из файла %1 успешно загружены").arg(file)))
        << out.toStdString();
    EXPECT_GE(stamp(out, QStringLiteral("exiting")), 0) << out.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("QThread"))) << err.toStdString();
    EXPECT_EQ(integrity_check(), QStringLiteral("ok"));
    Session store = get_session();
    EXPECT_EQ(count_events(store), count);
}

// A failure in the user-interface thread while one of the window's nested
// loops waits (a reading run's progress, a unit's result, the import's
// waiting dialog, the wait for a stopped monitoring worker): the critical box,
// and once it is answered the program ends with status 0 within moments, its
// workers stopped and waited for, the port free (a stopped monitoring worker
// first completes its acknowledgement's attempts, as on a close).
TEST_F(CrashSafetyTest, AFailureDuringANestedLoopEndsTheProgramWithStatusZero)
{
    const QString file = workdir.file(QStringLiteral("импорт.txt"));
    workdir.write_file(QStringLiteral("импорт.txt"), numbered_export_file(200000));
    const QString stop_file = workdir.file(QStringLiteral("stop-now"));
    const struct {
        const char* name;
        QString action;
        QString fail_in;
        int unit_events;  // 0: no unit on the line
        bool paced;
    } cases[] = {
        {"a reading run", QStringLiteral("read"), QStringLiteral("reading"), 2000, true},
        {"a unit's result", QStringLiteral("read"), QStringLiteral("result"), 5, false},
        {"the import's waiting dialog", QStringLiteral("import"), QStringLiteral("waiting"), 0, false},
        {"the wait for a stopped monitoring worker", QStringLiteral("monitor_then_read"), QStringLiteral("waiting"),
         5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(stop_file);
        QFile::remove(workdir.file(QStringLiteral("bin/logs/mzo.log")));
        simulator.reset();
        if (c.unit_events > 0)
            serve_unit(c.unit_events, c.paced);
        const bool stops_monitoring = c.action == QStringLiteral("monitor_then_read");
        if (stops_monitoring) {
            // The stop comes while the unit does not answer the packet's
            // acknowledgement, which then takes all its attempts.
            simulator->update_faults(UNIT, [](UnitFaults& faults) {
                faults.fail_acknowledgements = 3;
                faults.forget_unacknowledged_packet = true;
            });
        }
        QProcess program;
        start_program(program, {{QStringLiteral("MZO_DRIVER_ACTION"), c.action},
                                {QStringLiteral("MZO_DRIVER_FILE"), file},
                                {QStringLiteral("MZO_DRIVER_STOP_FILE"), stop_file},
                                {QStringLiteral("MZO_DRIVER_FAIL_IN"), c.fail_in}});
        if (stops_monitoring) {
            ASSERT_TRUE(poll_until(
                [this] {
                    const std::vector<RequestRecord> requests = simulator->requests();
                    return requests.size() >= 2 && requests.back().start_register == sim::COUNT_REGISTER &&
                           requests[requests.size() - 2].start_register == sim::PACKET_REGISTER;
                },
                30000));
            QFile touch(stop_file);
            ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
        }
        const auto [ended, out, err] = wait_for_end(program, 60000);
        ASSERT_TRUE(ended) << "the process ends: " << out.toStdString();

        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << out.toStdString() << err.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("box Критическая ошибка: ") + CRITICAL_ERROR_TEXT.section('\n', 0, 0)))
            << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("сбой в потоке окна"))) << out.toStdString();
        const qint64 failing = stamp(out, QStringLiteral("failing"));
        const qint64 exiting = stamp(out, QStringLiteral("exiting"));
        ASSERT_GE(failing, 0) << out.toStdString();
        ASSERT_GE(exiting, failing) << out.toStdString();
        // A hang guard only; the time itself is reported.
        EXPECT_LT(exiting - failing, 20000) << "from the failure to the end of the program";
        std::cout << "[ failure  ] " << c.name << ": " << (exiting - failing) << " ms to the end\n";
        EXPECT_FALSE(err.contains(QStringLiteral("QThread"))) << err.toStdString();
        EXPECT_EQ(integrity_check(), QStringLiteral("ok"));
        if (simulator) {
            EXPECT_FALSE(QFile::exists(serial_port_lock_file_path(simulator->port_name())));
            EXPECT_TRUE(port_is_usable(simulator->port_name())) << "no worker holds the port";
        }
    }
}

// A second copy started in the folder of a running one (a double click twice
// on a slow laptop): it names the running process in its box and ends with
// its own status before it touches the store; the first goes on and ends as
// usual, and the lock goes with it.
TEST_F(CrashSafetyTest, ASecondCopyInTheSameFolderLeavesTheFirstOnesEventsAlone)
{
    const QString file = workdir.file(QStringLiteral("импорт.txt"));
    workdir.write_file(QStringLiteral("импорт.txt"), numbered_export_file(3));
    const QString close_file = workdir.file(QStringLiteral("close-now"));
    QProcess first;
    start_program(first, {{QStringLiteral("MZO_DRIVER_ACTION"), QStringLiteral("import")},
                          {QStringLiteral("MZO_DRIVER_FILE"), file},
                          {QStringLiteral("MZO_DRIVER_CLOSE_FILE"), close_file}});
    ASSERT_TRUE(poll_until([] { return stored_events_read_only() == 3; }, 30000))
        << first.readAllStandardOutput().toStdString();
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("sqlite.db.lock")));
    const QByteArray store_before = [] {
        QFile store(QStringLiteral("sqlite.db"));
        return store.open(QIODevice::ReadOnly) ? store.readAll() : QByteArray();
    }();

    QProcess second;
    start_program(second, {{QStringLiteral("MZO_DRIVER_ACTION"), QStringLiteral("start")}});
    const auto [ended, out, err] = wait_for_end(second, 30000);
    ASSERT_TRUE(ended) << out.toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), EXIT_ALREADY_RUNNING) << out.toStdString() << err.toStdString();
    const QString box = QStringLiteral("box Ошибка: Программа уже запущена в папке \"%1\" (процесс %2 «mzo_window_driver»")
                            .arg(QDir::toNativeSeparators(workdir.path()))
                            .arg(first.processId());
    EXPECT_TRUE(out.contains(box)) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("shown "))) << "no window";
    EXPECT_FALSE(err.contains(QStringLiteral("Старт работы программы"))) << "ended before its log";
    EXPECT_TRUE(err.contains(QStringLiteral("Программа уже запущена"))) << "the same text on the error stream";

    EXPECT_EQ(stored_events_read_only(), 3) << "the first copy's events are all there";
    {
        QFile store(QStringLiteral("sqlite.db"));
        ASSERT_TRUE(store.open(QIODevice::ReadOnly));
        EXPECT_EQ(store.readAll(), store_before) << "not a byte of the store changed";
    }
    EXPECT_EQ(first.state(), QProcess::Running);

    QFile touch(close_file);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    const auto first_end = wait_for_end(first, 30000);
    ASSERT_TRUE(first_end.ended);
    EXPECT_EQ(first.exitCode(), 0) << first_end.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("sqlite.db.lock"))) << "let go at the end";
}

// A copy killed outright leaves its lock file behind; the next start takes
// it over, since no process of that id runs any more.
TEST_F(CrashSafetyTest, TheLockOfAKilledCopyIsTakenOver)
{
    const QString file = workdir.file(QStringLiteral("импорт.txt"));
    workdir.write_file(QStringLiteral("импорт.txt"), numbered_export_file(3));
    QProcess program;
    start_program(program, {{QStringLiteral("MZO_DRIVER_ACTION"), QStringLiteral("import")},
                            {QStringLiteral("MZO_DRIVER_FILE"), file},
                            {QStringLiteral("MZO_DRIVER_CLOSE_FILE"), workdir.file(QStringLiteral("never"))}});
    ASSERT_TRUE(poll_until([] { return stored_events_read_only() == 3; }, 30000));
    const qint64 killed_pid = program.processId();
    kill_program(program);
    QLockFile left(QStringLiteral("sqlite.db.lock"));
    qint64 pid = 0;
    QString host;
    QString app;
    ASSERT_TRUE(left.getLockInfo(&pid, &host, &app)) << "the kill left the lock file";
    EXPECT_EQ(pid, killed_pid);

    expect_clean_start();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("sqlite.db.lock")));
}

}  // namespace

#endif  // Q_OS_UNIX
