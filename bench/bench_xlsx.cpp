// Cost of the workbook: N events (default 100,000) from 40 units are stored
// in a fresh sqlite.db, written as a workbook as mzo-read writes one (every
// stored event, libxlsxwriter in constant memory), and the workbook imported
// back through the import worker as the window imports it; the same events'
// text export is imported too, for comparison.
//
// Printed:
//   xlsx N events: <ms> ms, <bytes> bytes      (writing; the file's size)
//   xlsx write peak memory growth: <MiB> MiB   (peak resident size while writing over the size before)
//   xlsx import N events: <ms> ms              (worker start to the last row received)
//   text import N events: <ms> ms, ratio <x>   (the workbook's import time over the text's)
// Goals: writing under 3,000 ms with growth under 50 MB; ratio under 2.5.
//
// Usage: bench_xlsx [events]   (Linux, for /proc's peak memory)
#include <QtGlobal>

#ifdef Q_OS_LINUX

#include "core/events_codes.h"
#include "log/logs_configs.h"
#include "store/crud.h"
#include "workers/downloading_from_file_worker.h"
#include "workers/file_exchange.h"
#include "workers/workbook_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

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

// N events of every listed code in turn, one second apart.
void store_events(Session& session, qint64 events, const CodesDictionary& codes)
{
    const QList<qint64> code_list = codes.keys();
    const QDateTime start = make_naive_datetime(QDate(2023, 1, 1), QTime(0, 0, 0));
    QList<DecodedEvent> batch;
    for (qint64 i = 0; i < events; ++i) {
        DecodedEvent event;
        event.number = i + 1;
        event.date_time = start.addSecs(i);
        event.mzo = 1 + i % 40;
        event.pvn = i % 16;
        event.au = i % 32;
        event.channel = i % 4;
        event.event_code = code_list[int(i % code_list.size())];
        event.addit_param = (i * 7919) % 100000;
        batch << event;
        if (batch.size() == 10000 || i + 1 == events) {
            save_events_to_db(session, codes, batch);
            batch.clear();
        }
    }
}

// Forgets the peak resident size reached so far (Linux 4.0 and later).
void reset_peak_memory()
{
    QFile clear_refs(QStringLiteral("/proc/self/clear_refs"));
    if (clear_refs.open(QIODevice::WriteOnly))
        clear_refs.write("5");
}

// A field of /proc/self/status in KiB (VmHWM: the peak resident size; VmRSS: the present one).
qint64 status_kib(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The import worker's run in its own thread, every row received here; -1 on a failure.
qint64 import_through_worker(QCoreApplication& app, const QString& file, qint64 events)
{
    auto worker = std::make_unique<DownloadingFromFileWorker>(file, DB_FILE_NAME);
    QThread thread;
    worker->moveToThread(&thread);
    QObject receiver;
    qint64 rows = 0;
    bool failed = false;
    QObject::connect(worker.get(), &DownloadingFromFileWorker::new_table_row, &receiver, [&rows](const Event&) { ++rows; });
    QObject::connect(worker.get(), &DownloadingFromFileWorker::exit_thread_after_finish, &receiver,
                     [&app](const QString&) { app.quit(); });
    QObject::connect(worker.get(), &DownloadingFromFileWorker::downloading_error, &receiver, [&app, &failed](bool) {
        failed = true;
        app.quit();
    });
    QObject::connect(&thread, &QThread::started, worker.get(), &DownloadingFromFileWorker::run);
    QElapsedTimer timer;
    timer.start();
    thread.start();
    app.exec();
    const qint64 milliseconds = timer.elapsed();
    thread.quit();
    thread.wait();
    return failed || rows != events ? -1 : milliseconds;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 events = argc > 1 ? std::atoll(argv[1]) : 100000;
    if (events < 1) {
        std::fprintf(stderr, "usage: bench_xlsx [events]\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()) || !copy_message_files(QStringLiteral("messages"))) {
        std::fprintf(stderr, "cannot prepare a temporary working directory\n");
        return 1;
    }
    const QString book = QStringLiteral("events.xlsx");
    const QString text = QStringLiteral("events.txt");
    qint64 write_ms = 0;
    qint64 growth_kib = 0;
    try {
        config_logs(QDir(dir.path()).filePath(QStringLiteral("logs")));
        Session session = get_session();
        create_tables(session);
        const CodesDictionary codes = get_codes_dictionary();
        store_events(session, events, codes);
        write_data_to_file(text, session);

        const qint64 before_kib = status_kib("VmRSS:");
        reset_peak_memory();
        QElapsedTimer timer;
        timer.start();
        write_workbook_file(book, session, codes);
        write_ms = timer.elapsed();
        growth_kib = status_kib("VmHWM:") - before_kib;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot write the files: %s\n", e.what());
        return 1;
    }
    std::printf("xlsx %lld events: %lld ms, %lld bytes\n", static_cast<long long>(events),
                static_cast<long long>(write_ms), static_cast<long long>(QFileInfo(book).size()));
    std::printf("xlsx write peak memory growth: %.1f MiB\n", double(growth_kib) / 1024.0);
    std::fflush(stdout);

    const qint64 book_ms = import_through_worker(app, book, events);
    const qint64 text_ms = import_through_worker(app, text, events);
    if (book_ms < 0 || text_ms < 0) {
        std::fprintf(stderr, "an import failed or emitted another number of rows\n");
        return 1;
    }
    std::printf("xlsx import %lld events: %lld ms\n", static_cast<long long>(events), static_cast<long long>(book_ms));
    std::printf("text import %lld events: %lld ms, ratio %.2f\n", static_cast<long long>(events),
                static_cast<long long>(text_ms), double(book_ms) / double(qMax<qint64>(text_ms, 1)));
    return 0;
}

#else

#include <cstdio>

int main()
{
    std::puts("bench_xlsx reads its peak memory from /proc (Linux).");
    return 0;
}

#endif
