// Time of the scan of a line for units, as the address dialog's "Найти" and
// `mzo-read --scan` run it (LineScanController): addresses 1 to 40 with
// units 1, 2 and 3 present, on a pseudo-terminal whose simulated units answer
// at the real line rate (19200 baud, 11 bits a byte). The goal is under 10 s.
//
// Printed: each run's wall time from the start to the scan's end (the port
// closed and the worker's thread ended), the addresses found, and what the
// time is made of: 37 absent addresses each waiting the reply timeout, and
// the three units' round trips.
//
// Then the same on a line where one reply in seven arrives with a broken CRC
// (an unterminated run): an address whose reply was garbled is asked again,
// so every unit is still found, at the cost of the retried addresses only.
//
// Usage: bench_scan [timeout_ms [runs]]   (default 200 ms, 3 runs)
#include "app/line_scan.h"
#include "app/speed_search.h"
#include "simulator.h"
#include "unit_log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
#ifdef Q_OS_UNIX
    const std::chrono::milliseconds timeout{argc > 1 ? std::atoi(argv[1]) : int(DEFAULT_SCAN_TIMEOUT.count())};
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    constexpr int PRESENT = 3;

    MzoSimulator::Options options;
    options.pace = true;
    MzoSimulator sim(options);
    for (int adress = 1; adress <= PRESENT; ++adress)
        sim.add_unit(adress, generate_log(10, adress));
    sim.start();

    QList<int> adresses;
    for (int adress = 1; adress <= 40; ++adress)
        adresses << adress;

    std::printf("scan of addresses 1-40, units 1-%d present, reply timeout %lld ms, line paced at 19200 baud\n",
                PRESENT, static_cast<long long>(timeout.count()));
    LineScanController scanner;
    for (const int garble_every : {0, 7}) {
    LineFaults line;
    line.garble_every = garble_every;
    sim.set_line_faults(line);
    if (garble_every > 0)
        std::printf("one reply in %d garbled (bad CRC)\n", garble_every);
    else
        std::printf("clean line\n");
    std::vector<double> seconds;
    for (int run = 1; run <= runs; ++run) {
        LineScanResult result;
        QEventLoop until_finished;
        QObject::connect(&scanner, &LineScanController::scan_finished, &until_finished,
                         [&](const LineScanResult& finished) {
                             result = finished;
                             until_finished.quit();
                         });
        sim.clear_requests();
        QElapsedTimer wall;
        wall.start();
        scanner.start(sim.port_name(), adresses, timeout);
        until_finished.exec();
        const double elapsed = double(wall.elapsed()) / 1000.0;
        seconds.push_back(elapsed);
        QStringList found;
        for (int adress : result.mzo_adresses)
            found << QString::number(adress);
        std::printf("run %d: %.2f s (worker %.2f s), %zu requests, МЗО-И found: %s\n", run, elapsed,
                    double(result.elapsed_ms) / 1000.0, sim.requests().size(),
                    found.isEmpty() ? "none" : found.join(QStringLiteral(", ")).toUtf8().constData());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("median: %.2f s (goal: under 10 s on a clean line)\n", seconds[seconds.size() / 2]);
    }
    // Request 8 bytes and reply 7 bytes at 11 bits a byte.
    const double round_trip_ms = 15 * 11 * 1000.0 / 19200.0;
    std::printf("expected: %d absent x %lld ms = %.2f s, plus %d round trips of at least %.1f ms on the wire\n",
                40 - PRESENT, static_cast<long long>(timeout.count()),
                double(40 - PRESENT) * double(timeout.count()) / 1000.0, PRESENT, round_trip_ms);

    // The search at the other usual settings, unit 3 set to 9600 8E1.
    sim.set_line_faults({});
    UnitLineSettings unit_settings;
    unit_settings.baud = 9600;
    unit_settings.parity = 'E';
    unit_settings.stop_bits = 1;
    sim.update_faults(3, [&](UnitFaults& f) { f.settings = unit_settings; });
    SpeedSearchController speeds;
    SpeedSearchResult found;
    QEventLoop until_found;
    QObject::connect(&speeds, &SpeedSearchController::search_finished, &until_found,
                     [&](const SpeedSearchResult& result) {
                         found = result;
                         until_found.quit();
                     });
    QElapsedTimer wall;
    wall.start();
    speeds.start(sim.port_name(), adresses);
    until_found.exec();
    std::printf("speed search of 1-40 at %lld settings, reply timeout %lld ms: %.2f s\n%s\n",
                static_cast<long long>(other_usual_settings().size()),
                static_cast<long long>(SPEED_SEARCH_TIMEOUT.count()), double(wall.elapsed()) / 1000.0,
                speed_search_text(found).toUtf8().constData());
    return 0;
#else
    std::printf("bench_scan needs a pseudo-terminal (Unix)\n");
    return 0;
#endif
}
