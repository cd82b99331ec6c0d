// Cost and promptness of monitoring, with the main window (offscreen) and its
// real pauses, against the simulated unit at the real line rate.
//
// 1. Idle cost: the window monitors a quiet unit served by a separate mzo-sim
//    process for SECONDS (default 60); prints the processor time this process
//    (window, worker, everything) used meanwhile, and its share of one core.
//    Goal: under 0.5 %.
// 2. Promptness: a unit served in this process gains an event at EVENTS
//    (default 12) moments spread over the poll period; prints the time from
//    each event's appending to its row in the table (min, mean, max). Goal:
//    within one poll period plus one packet's wire time.
//
// Usage: bench_monitoring [seconds] [events]   (offscreen unless QT_QPA_PLATFORM is set; Unix only)
#include <QtGlobal>

// The simulated unit needs a pseudo-terminal, the processor time getrusage.
#ifdef Q_OS_UNIX

#include "bench_workdir.h"
#include "simulator.h"
#include "store/crud.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "unit_log.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

using namespace std::chrono;

namespace {

// One packet of one event at 19200 baud, 11 bits a byte: the packet request
// (8 bytes) and its reply (5 bytes and 17 registers), then the count request
// that acknowledges it (8 bytes) and its reply (7 bytes).
constexpr double BYTE_MS = 11.0 * 1000.0 / 19200.0;
constexpr double PACKET_WIRE_MS = (8 + 5 + 2 * 17 + 8 + 7) * BYTE_MS;

double process_cpu_ms()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void run_events_for(milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(int(duration.count()), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds or the time is up.
bool run_events_until(const std::function<bool()>& done, milliseconds timeout)
{
    const auto end = steady_clock::now() + timeout;
    while (!done()) {
        if (steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

std::unique_ptr<MainWindow> monitoring_window(Session& store, const StartupDictionaries& dictionaries,
                                              const QString& port)
{
    auto window = std::make_unique<MainWindow>(store, dictionaries);
    window->show();
    window->widgets().label_current_port->setText(QStringLiteral(": ") + port);
    window->widgets().btn_monitoring->click();
    if (!window->widgets().btn_monitoring->text().startsWith(QStringLiteral("Остановить")))
        throw std::runtime_error("monitoring did not start");
    return window;
}

void idle_cost(Session& store, const StartupDictionaries& dictionaries, const QTemporaryDir& dir, int seconds)
{
    QProcess simulator;
    simulator.start(QStringLiteral(MZO_SIM_PROGRAM),
                    {QStringLiteral("--unit"), QStringLiteral("1:0"), QStringLiteral("--pace"),
                     QStringLiteral("--link"), dir.filePath(QStringLiteral("ttyIdle"))});
    if (!simulator.waitForStarted() || !simulator.waitForReadyRead(10000))
        throw std::runtime_error("mzo-sim did not start");
    const QString port = QString::fromUtf8(simulator.readLine()).trimmed();

    auto window = monitoring_window(store, dictionaries, port);
    run_events_for(milliseconds(2000));  // connected, first poll done
    const double cpu_before = process_cpu_ms();
    const auto wall_before = steady_clock::now();
    run_events_for(milliseconds(seconds * 1000));
    const double cpu = process_cpu_ms() - cpu_before;
    const double wall = duration<double, std::milli>(steady_clock::now() - wall_before).count();
    window->widgets().btn_monitoring->click();
    window.reset();
    simulator.terminate();
    simulator.waitForFinished();

    std::printf("idle monitoring for %.1f s: %.1f ms of processor time, %.3f %% of one core (goal: under 0.5 %%)\n",
                wall / 1000.0, cpu, 100.0 * cpu / wall);
}

void promptness(Session& store, const StartupDictionaries& dictionaries, const QTemporaryDir& dir, int events)
{
    MzoSimulator::Options options;
    options.pace = true;
    options.link_path = dir.filePath(QStringLiteral("ttyPrompt"));
    MzoSimulator simulator(options);
    simulator.add_unit(1, {});
    simulator.start();

    auto window = monitoring_window(store, dictionaries, simulator.port_name());
    QAbstractItemModel* table = window->widgets().table->model();
    run_events_for(milliseconds(1000));

    std::mt19937 random(7);
    std::uniform_int_distribution<int> offset_ms(0, 5000);
    EventGenerator generator(5);
    std::vector<double> latencies;
    for (int i = 0; i < events; ++i) {
        run_events_for(milliseconds(offset_ms(random)));
        const int rows = table->rowCount();
        const auto appended = steady_clock::now();
        simulator.append_event(1, generator.next());
        if (!run_events_until([&] { return table->rowCount() > rows; }, seconds(20)))
            throw std::runtime_error("an appended event never reached the table");
        latencies.push_back(duration<double, std::milli>(steady_clock::now() - appended).count());
    }
    window->widgets().btn_monitoring->click();
    window.reset();

    const auto [low, high] = std::minmax_element(latencies.begin(), latencies.end());
    const double mean = std::accumulate(latencies.begin(), latencies.end(), 0.0) / double(latencies.size());
    std::printf("event to row, %d events: min %.0f ms, mean %.0f ms, max %.0f ms "
                "(goal: at most 5000 ms + %.0f ms of one packet on the wire)\n",
                events, *low, mean, *high, PACKET_WIRE_MS);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int events = argc > 2 ? std::atoi(argv[2]) : 12;
    try {
        QTemporaryDir dir;
        prepare_working_directory(dir);
        Session store = get_session();
        create_tables(store);
        const StartupDictionaries dictionaries = load_startup_dictionaries();
        idle_cost(store, dictionaries, dir, seconds);
        promptness(store, dictionaries, dir, events);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_monitoring: %s\n", e.what());
        return 1;
    }
    return 0;
}

#else

#include <cstdio>

int main()
{
    std::puts("bench_monitoring needs a pseudo-terminal (Unix).");
    return 0;
}

#endif
