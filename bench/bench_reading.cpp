// Cost of reading a whole unit log through the reading worker: 8,192 events
// (1,024 packets of eight) from the simulated unit over an unpaced
// pseudo-terminal, stored into a real sqlite.db in a temporary directory, with
// the worker in its own thread and its signals queued to this thread as the
// main window receives them.
//
// Printed per packet (one packet request, its decoding and storing, the
// acknowledging count request and eight queued rows):
//   wall time           - start of run to its return, line round trips included;
//   worker thread CPU   - processor time of the worker's thread only: the
//                         program's own cost, without any waiting on the line
//                         or on the disk; its user part is the program's code
//                         (decoding, SQLite, libmodbus, signals), its system
//                         part the kernel's work for the thread's calls (serial
//                         reads and writes, and above all SQLite's fsync per
//                         committed packet);
//   process CPU         - processor time of the whole process (getrusage):
//                         the worker, this thread receiving the rows and the
//                         simulated unit's thread, which a real line would not
//                         cost the program.
//
// With MZO_BENCH_TRAFFIC=1 the worker records every exchange into a ring of
// the line's traffic, as the window's workers always do (nobody reads it, as
// when "Обмен с устройствами" is closed); compare the two runs' figures. The
// ring's own cost is printed as well: the time of one record() of a full
// packet exchange, measured over 200,000 of them, against the worker's CPU
// time per packet (two exchanges each).
//
// Usage: [MZO_BENCH_TRAFFIC=1] bench_reading [events]   (default 8192)
#include "device/line_traffic.h"
#include "store/crud.h"
#include "workers/threads.h"
#include "simulator.h"
#include "unit_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <time.h>
#endif

namespace {

#ifdef Q_OS_UNIX
constexpr int UNIT = 1;

struct CpuTime {
    double user = 0;
    double system = 0;
    double total() const { return user + system; }
    CpuTime operator-(const CpuTime& start) const { return {user - start.user, system - start.system}; }
};

CpuTime cpu_time(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

// The calling thread's processor time where the system can tell it apart.
CpuTime thread_cpu_time()
{
#ifdef RUSAGE_THREAD
    return cpu_time(RUSAGE_THREAD);
#else
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return {double(now.tv_sec) + double(now.tv_nsec) / 1e9, 0};
#endif
}

// The reading worker with the processor time of its own thread measured
// around run; `cpu` is written in the worker's thread before it ends.
class TimedReadingWorker : public ReadingMZOWorker {
public:
    TimedReadingWorker(CpuTime& cpu, const QString& port, int adress, std::shared_ptr<const CodesDictionary> codes,
                       const QString& store_path, WorkerTiming timing)
        : ReadingMZOWorker(port, adress, std::move(codes), store_path, std::move(timing)), cpu_(cpu)
    {
    }
    void run() override
    {
        const CpuTime start = thread_cpu_time();
        ReadingMZOWorker::run();
        cpu_ = thread_cpu_time() - start;
    }

private:
    CpuTime& cpu_;
};

// Every code the simulated log can carry, with a description of typical length.
std::shared_ptr<const CodesDictionary> bench_codes()
{
    auto codes = std::make_shared<CodesDictionary>();
    for (std::uint16_t code : default_event_codes())
        codes->insert(code, {QStringLiteral("Описание события %1 для проверки скорости").arg(code),
                             QStringLiteral("white")});
    return codes;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
#ifndef Q_OS_UNIX
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    std::puts("bench_reading needs a pseudo-terminal (Unix).");
    return 0;
#else
    QCoreApplication app(argc, argv);
    const int events = argc > 1 ? std::atoi(argv[1]) : 8192;
    if (events < 1) {
        std::fprintf(stderr, "usage: bench_reading [events]\n");
        return 2;
    }

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary directory\n");
        return 1;
    }
    const QString store_path = QDir(dir.path()).filePath(DB_FILE_NAME);
    WorkerTiming timing;
    if (qEnvironmentVariableIntValue("MZO_BENCH_TRAFFIC") == 1)
        timing.line_traffic = std::make_shared<LineTraffic>();
    {
        Session session = get_session(store_path);
        create_tables(session);
    }

    MzoSimulator simulator;  // unpaced: the line costs only the pseudo-terminal's round trips
    simulator.add_unit(UNIT, generate_log(events, 2024));
    simulator.start();

    CpuTime worker_cpu;
    auto owned_worker =
        std::make_unique<TimedReadingWorker>(worker_cpu, simulator.port_name(), UNIT, bench_codes(), store_path,
                                             timing);
    TimedReadingWorker* worker = owned_worker.get();

    // The rows and counters go to this thread as they go to the window.
    QObject receiver;
    int rows = 0;
    QString status;
    QString error;
    QObject::connect(worker, &ReadingMZOWorker::new_table_row, &receiver, [&rows](const Event&) { ++rows; });
    QObject::connect(worker, &ReadingMZOWorker::data_rec_trans, &receiver, [](int, int) {});
    QObject::connect(worker, &ReadingMZOWorker::tx_rx, &receiver, [](const QString&) {});
    QObject::connect(worker, &ReadingMZOWorker::progressbar_update, &receiver, [](bool) {});
    QObject::connect(worker, &ReadingMZOWorker::mzo_reading_result, &receiver,
                     [&status](int, const QString& text) { status = text; });
    QObject::connect(worker, &ReadingMZOWorker::reading_error, &receiver,
                     [&error](const QString& text) { error = text; });
    WorkerThread owner(std::move(owned_worker));
    // Every queued row has arrived by then: the release is queued after them.
    QObject::connect(&owner, &WorkerThread::released, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    QElapsedTimer wall;
    const CpuTime process_cpu_start = cpu_time(RUSAGE_SELF);
    wall.start();
    owner.start();
    app.exec();
    const double wall_seconds = double(wall.nsecsElapsed()) / 1e9;
    const CpuTime process_cpu = cpu_time(RUSAGE_SELF) - process_cpu_start;
    QCoreApplication::sendPostedEvents();

    Session session = get_session(store_path);
    const qint64 stored = count_events(session);
    const int packets = (events + MAX_RECORDS_PER_PACKET - 1) / MAX_RECORDS_PER_PACKET;
    std::printf("events %d, packets %d, stored %lld, rows received %d, status %s%s%s\n", events, packets,
                static_cast<long long>(stored), rows, status.toUtf8().constData(), error.isEmpty() ? "" : ", error: ",
                error.toUtf8().constData());
    const auto per_packet = [packets](double seconds) { return 1000 * seconds / packets; };
    std::printf("per packet: wall %.3f ms; worker thread CPU %.3f ms (user %.3f, system %.3f); "
                "process CPU %.3f ms (user %.3f, system %.3f)\n",
                per_packet(wall_seconds), per_packet(worker_cpu.total()), per_packet(worker_cpu.user),
                per_packet(worker_cpu.system), per_packet(process_cpu.total()), per_packet(process_cpu.user),
                per_packet(process_cpu.system));
    std::printf("total: wall %.3f s; worker thread CPU %.3f s; process CPU %.3f s\n", wall_seconds,
                worker_cpu.total(), process_cpu.total());
    if (timing.line_traffic)
        std::printf("line traffic ring: on, %llu exchanges recorded\n",
                    static_cast<unsigned long long>(timing.line_traffic->last_number()));
    else
        std::printf("line traffic ring: off (MZO_BENCH_TRAFFIC=1 attaches one)\n");

    // One packet's exchange as the client records it: the request, a reply
    // of 125 registers.
    LineTraffic ring;
    LineExchange exchange;
    exchange.request_length = 8;
    exchange.reply_length = 255;
    constexpr int RECORDS = 200000;
    QElapsedTimer record_clock;
    record_clock.start();
    for (int i = 0; i < RECORDS; ++i) {
        exchange.unit = i % 40 + 1;
        ring.record(exchange);
    }
    const double record_us = double(record_clock.nsecsElapsed()) / 1e3 / RECORDS;
    std::printf("ring record: %.3f us per exchange, %.4f %% of the worker thread's CPU per packet\n", record_us,
                100 * 2 * record_us / 1000 / per_packet(worker_cpu.total()));

    const bool complete = stored == events && rows == events && status == READING_STATUS_SUCCESS;
    return complete ? 0 : 1;
#endif
}
