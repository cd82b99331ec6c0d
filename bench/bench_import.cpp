// Cost of importing an export file: N events (default 1,000,000) are written
// as an export file, then imported through the import worker in its own
// thread into a fresh sqlite.db, with every emitted row received in this
// thread as the window receives them (counted here: the table is the
// window's). For comparison, the sqlite3 command-line shell's .import loads
// the same file into a table of eleven columns in the same run: it only copies
// text, where the import validates, converts and looks up every line.
//
// Printed:
//   import N lines: <ms> ms, peak <MiB> MiB    (worker start to the last row received;
//                                              peak resident memory of this process
//                                              during the import)
//   sqlite3 .import N lines: <ms> ms           (the shell's whole run)
//   ratio: <x>                                 (the first time over the second)
// Goals: ratio under 1.5, peak under half the file's size.
//
// Usage: bench_import [events]   (needs the sqlite3 shell on the PATH; Linux,
// for /proc's peak memory)
#include <QtGlobal>

#ifdef Q_OS_LINUX

#include "core/events_codes.h"
#include "core/export_file.h"
#include "log/logs_configs.h"
#include "store/crud.h"
#include "workers/downloading_from_file_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const QString EXPORT_FILE = QStringLiteral("export.txt");

bool copy_message_files(const QString& to)
{
    const QString from = QDir(QStringLiteral(MZO_SOURCE_DIR)).filePath(QStringLiteral("messages"));
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files);
    while (it.hasNext()) {
        it.next();
        if (!QFile::copy(it.filePath(), QDir(to).filePath(it.fileName())))
            return false;
    }
    return true;
}

// N events of every listed code in turn, one second apart, with the
// descriptions the message files give.
void write_export_file(qint64 events, const CodesDictionary& codes)
{
    QFile file(EXPORT_FILE);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot create " + EXPORT_FILE.toStdString());
    const QList<qint64> code_list = codes.keys();
    const QDateTime start = make_naive_datetime(QDate(2023, 1, 1), QTime(0, 0, 0));
    ExportFileWriter writer(file);
    Event event;
    for (qint64 i = 0; i < events; ++i) {
        event.number = i + 1;
        event.date_time = start.addSecs(i);
        event.mzo = 1 + i % 40;
        event.pvn = i % 16;
        event.au = i % 32;
        event.channel = i % 4;
        event.event_code = code_list[int(i % code_list.size())];
        event.addit_param = (i * 7919) % 100000;
        event.description = codes.value(event.event_code).first;
        writer.write(event);
    }
    writer.finish();
}

// Forgets the peak resident size reached so far (Linux 4.0 and later).
void reset_peak_memory()
{
    QFile clear_refs(QStringLiteral("/proc/self/clear_refs"));
    if (clear_refs.open(QIODevice::WriteOnly))
        clear_refs.write("5");
}

// Peak resident size in KiB (VmHWM).
qint64 peak_memory_kib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

struct ImportResult {
    qint64 milliseconds = 0;
    qint64 rows = 0;
    bool failed = false;
};

ImportResult import_through_worker(QCoreApplication& app)
{
    ImportResult result;
    auto worker = std::make_unique<DownloadingFromFileWorker>(EXPORT_FILE, DB_FILE_NAME);
    QThread thread;
    worker->moveToThread(&thread);
    QObject receiver;
    QObject::connect(worker.get(), &DownloadingFromFileWorker::new_table_row, &receiver,
                     [&result](const Event&) { ++result.rows; });
    QObject::connect(worker.get(), &DownloadingFromFileWorker::exit_thread_after_finish, &receiver,
                     [&app](const QString&) { app.quit(); });
    QObject::connect(worker.get(), &DownloadingFromFileWorker::downloading_error, &receiver, [&app, &result](bool) {
        result.failed = true;
        app.quit();
    });
    QObject::connect(&thread, &QThread::started, worker.get(), &DownloadingFromFileWorker::run);

    QElapsedTimer timer;
    timer.start();
    thread.start();
    app.exec();
    result.milliseconds = timer.elapsed();
    thread.quit();
    thread.wait();
    return result;
}

// The shell's whole run, or -1 when it fails or loads another number of rows.
qint64 import_through_shell(qint64 events)
{
    const QString database = QStringLiteral("shell.db");
    QProcess shell;
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sqlite3"), {database});
    if (!shell.waitForStarted())
        return -1;
    shell.write("CREATE TABLE imported (c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11);\n"
                ".mode tabs\n"
                ".import --skip 1 " +
                EXPORT_FILE.toUtf8() + " imported\n");
    shell.closeWriteChannel();
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
        return -1;
    const qint64 milliseconds = timer.elapsed();

    QProcess count;
    count.start(QStringLiteral("sqlite3"), {database, QStringLiteral("SELECT count(*) FROM imported")});
    if (!count.waitForFinished(-1) || count.readAllStandardOutput().trimmed().toLongLong() != events)
        return -1;
    return milliseconds;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 events = argc > 1 ? std::atoll(argv[1]) : 1000000;
    if (events < 1) {
        std::fprintf(stderr, "usage: bench_import [events]\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()) || !copy_message_files(QStringLiteral("messages"))) {
        std::fprintf(stderr, "cannot prepare a temporary working directory\n");
        return 1;
    }
    try {
        config_logs(QDir(dir.path()).filePath(QStringLiteral("logs")));  // records to the file and stderr
        {
            Session session = get_session();
            create_tables(session);
        }
        write_export_file(events, get_codes_dictionary());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot prepare the export file: %s\n", e.what());
        return 1;
    }
    const qint64 file_size = QFileInfo(EXPORT_FILE).size();

    reset_peak_memory();
    const ImportResult ours = import_through_worker(app);
    const qint64 peak_kib = peak_memory_kib();
    if (ours.failed || ours.rows != events) {
        std::fprintf(stderr, "the import failed or emitted %lld rows\n", static_cast<long long>(ours.rows));
        return 1;
    }
    const qint64 shell_ms = import_through_shell(events);
    if (shell_ms < 0) {
        std::fprintf(stderr, "the sqlite3 shell did not import the file (is it installed?)\n");
        return 1;
    }

    std::printf("import %lld lines: %lld ms, peak %.1f MiB\n", static_cast<long long>(events),
                static_cast<long long>(ours.milliseconds), double(peak_kib) / 1024.0);
    std::printf("sqlite3 .import %lld lines: %lld ms\n", static_cast<long long>(events),
                static_cast<long long>(shell_ms));
    std::printf("ratio: %.2f\n", double(ours.milliseconds) / double(qMax<qint64>(shell_ms, 1)));
    std::fprintf(stderr, "file size %.1f MiB; peak / file size %.2f\n", double(file_size) / 1048576.0,
                 double(peak_kib) * 1024.0 / double(file_size));
    return 0;
}

#else

#include <cstdio>

int main()
{
    std::puts("bench_import reads its peak memory from /proc (Linux).");
    return 0;
}

#endif
