// Reading runs of the real main window against the simulated unit over a
// pseudo-terminal, into a sqlite.db in a temporary directory (TMPDIR decides
// where: a disk, or /dev/shm to leave the disk out). Dialogs are answered at
// once, as a user pressing "Ок" would. Three measurements:
//
// 1. line    - one unit of 1,000 events (or as many as given) on a line paced
//              at 19200 baud: the wall time of the unit's reading (progress
//              dialog shown to result dialog shown) against the wire time of
//              its conversation, computed from the requests the unit received:
//              every request and its reply, byte for byte, at 11 bits a byte
//              (8N2 with the start bit); shown with and without the RTU silence
//              of 3.5 characters after every frame (the simulated line keeps
//              none). The program's own share is split by where the line
//              waited for it: after a packet reply (decoding and storing)
//              and after the other replies.
// 2. live    - one unpaced unit of 10,000 events: how often the window
//              painted its table and the progress dialog, how many one-second
//              ticks reached the running-time clock, and the longest the
//              user-interface thread left a 10 ms timer waiting.
// 3. memory  - three runs of 40 units of 250 events each: resident memory and
//              the process's threads before and after each run.
//
// Usage: bench_reading_run [events]   (default 1000; Unix only)
#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "bench_workdir.h"
#include "core/events_codes.h"
#include "log/logs_configs.h"
#include "simulator.h"
#include "store/crud.h"
#include "ui/dialogs/reading_progress_dialog.h"
#include "ui/dialogs/select_mzo_adress_dialog.h"
#include "ui/dialogs/success_reading_multiple_dialog.h"
#include "ui/dialogs/success_reading_single_mzo_dialog.h"
#include "ui/main_window.h"
#include "unit_log.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

namespace {

constexpr double BAUD = 19200;
constexpr double BITS_PER_BYTE = 11;
constexpr double FRAME_SILENCE_BYTES = 3.5;
constexpr int FN_READ_HOLDING_REGISTERS = 3;
constexpr int FN_WRITE_MULTIPLE_REGISTERS = 16;

double byte_seconds(double bytes) { return bytes * BITS_PER_BYTE / BAUD; }

// Request and reply lengths of an answered Modbus RTU request.
int request_bytes(const RequestRecord& r)
{
    return r.function == FN_WRITE_MULTIPLE_REGISTERS ? 9 + 2 * r.count : 8;
}
int reply_bytes(const RequestRecord& r)
{
    return r.function == FN_READ_HOLDING_REGISTERS ? 5 + 2 * r.count : 8;
}

qint64 resident_bytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Processor time of the calling thread.
double thread_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

int thread_count()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Answers the run's dialogs at once and notes when the unit's progress and
// result dialogs appeared.
class Answerer : public QObject {
public:
    Answerer() { qApp->installEventFilter(this); }

    QString adresses;
    QElapsedTimer clock;
    qint64 progress_shown_ns = 0;
    qint64 result_shown_ns = 0;
    // The user-interface thread's processor time at the same moments.
    double progress_shown_cpu = 0;
    double result_shown_cpu = 0;
    QString result_text;
    std::function<void()> on_progress;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto widget = static_cast<QWidget*>(watched);
        if (qobject_cast<ReadingProgressDialog*>(widget)) {
            progress_shown_ns = clock.nsecsElapsed();
            progress_shown_cpu = thread_cpu_seconds();
            if (on_progress)
                on_progress();
        } else if (qobject_cast<SuccessReadingSingleMZODialog*>(widget)) {
            result_shown_ns = clock.nsecsElapsed();
            result_shown_cpu = thread_cpu_seconds();
        }
        if (widget->isWindow()) {
            QPointer<QWidget> shown(widget);
            QTimer::singleShot(0, this, [this, shown] {
                if (shown && shown->isVisible())
                    answer(shown);
            });
        }
        return false;
    }

private:
    void answer(QWidget* dialog)
    {
        if (auto result = qobject_cast<SuccessReadingSingleMZODialog*>(dialog)) {
            result_text = result->windowTitle() + QStringLiteral(": ") + result->label_number_of_log_entries->text();
            result->btn_ok->click();
        } else if (auto results = qobject_cast<SuccessReadingMultipleDialog*>(dialog)) {
            results->btn_ok->click();
        } else if (auto box = qobject_cast<QMessageBox*>(dialog)) {
            std::printf("  message box: %s\n", box->text().toUtf8().constData());
            box->close();
        } else if (auto entry = qobject_cast<SelectMZOAdressDialog*>(dialog)) {
            entry->adresses->setText(adresses);
            entry->btn_apply->click();
        }
    }
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct Bench {
    MainWindow& window;
    Answerer& answerer;

    void read(MzoSimulator& sim, const QString& adresses)
    {
        window.widgets().label_current_port->setText(QStringLiteral(": ") + sim.port_name());
        answerer.adresses = adresses;
        window.widgets().btn_start_reading->click();
    }
};

void measure_line(Bench& bench, int events)
{
    MzoSimulator::Options options;
    options.pace = true;
    MzoSimulator sim(options);
    sim.add_unit(1, generate_log(events, 1));
    sim.start();
    bench.read(sim, QStringLiteral("1"));

    const double wall = double(bench.answerer.result_shown_ns - bench.answerer.progress_shown_ns) / 1e9;
    const std::vector<RequestRecord> requests = sim.requests();
    double bytes = 0;
    // Per register asked: requests, and seconds the line waited after their replies.
    std::map<int, std::pair<int, double>> waited;
    int packets = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const RequestRecord& r = requests[i];
        bytes += request_bytes(r) + reply_bytes(r);
        const bool packet = r.start_register == sim::PACKET_REGISTER;
        packets += packet ? 1 : 0;
        if (i + 1 == requests.size())
            break;
        // The reply's last byte left the unit about this long after the
        // request arrived; from then until the next request the line waited
        // for the program.
        const double reply_end = byte_seconds(request_bytes(r) + reply_bytes(r) - 1);
        const double gap =
            std::chrono::duration<double>(requests[i + 1].time - r.time).count() - reply_end;
        ++waited[r.start_register].first;
        waited[r.start_register].second += gap;
    }
    const double wire = byte_seconds(bytes);
    const double wire_with_silence = wire + byte_seconds(FRAME_SILENCE_BYTES * 2 * double(requests.size()));

    std::printf("line: %d events at 19200 baud 8N2 (%s)\n", events,
                bench.answerer.result_text.toUtf8().constData());
    std::printf("  requests %zu (packets %d), bytes on the line %.0f\n", requests.size(), packets, bytes);
    std::printf("  wall %.3f s; wire %.3f s (%.2f %% over it); wire with frame silences %.3f s (%.2f %% over it)\n",
                wall, wire, 100 * (wall / wire - 1), wire_with_silence, 100 * (wall / wire_with_silence - 1));
    double waited_total = 0;
    for (const auto& [start_register, entry] : waited) {
        std::printf("  after replies from register %d the line waited for the program %.3f s (%.2f ms each of %d)\n",
                    start_register, entry.second, 1000 * entry.second / entry.first, entry.first);
        waited_total += entry.second;
    }
    std::printf("  the rest (opening the port, the last reply to the result dialog) %.3f s\n",
                wall - wire - waited_total);
    std::printf("  processor time of the user-interface thread meanwhile %.3f s\n",
                bench.answerer.result_shown_cpu - bench.answerer.progress_shown_cpu);
}

void measure_liveness(Bench& bench)
{
    constexpr int EVENTS = 10000;
    MzoSimulator sim;
    sim.add_unit(1, generate_log(EVENTS, 7));
    sim.start();

    PaintCounter table_paints;
    PaintCounter progress_paints;
    bench.window.widgets().table->viewport()->installEventFilter(&table_paints);
    int clock_ticks = 0;
    QTimer probe;
    QElapsedTimer since_probe;
    qint64 longest_wait_ms = 0;
    QString clock_text;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest_wait_ms = std::max(longest_wait_ms, since_probe.elapsed());
        since_probe.restart();
        const QString now = bench.window.widgets().label_session_time->text();
        if (now != clock_text) {
            clock_text = now;
            ++clock_ticks;
        }
    });
    bench.answerer.on_progress = [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<ReadingProgressDialog*>(widget))
                widget->installEventFilter(&progress_paints);
        clock_text = bench.window.widgets().label_session_time->text();
        since_probe.start();
        probe.start(10);
    };
    bench.read(sim, QStringLiteral("1"));
    probe.stop();
    bench.answerer.on_progress = nullptr;

    const double seconds = double(bench.answerer.result_shown_ns - bench.answerer.progress_shown_ns) / 1e9;
    std::printf("live: %d events unpaced in %.3f s (%s)\n", EVENTS, seconds,
                bench.answerer.result_text.toUtf8().constData());
    std::printf("  processor time of the user-interface thread %.3f s\n",
                bench.answerer.result_shown_cpu - bench.answerer.progress_shown_cpu);
    std::printf("  table painted %d times, progress dialog %d times, clock ticks shown %d, "
                "longest wait of a 10 ms timer %lld ms\n",
                table_paints.paints, progress_paints.paints, clock_ticks, static_cast<long long>(longest_wait_ms));
}

void measure_memory(Bench& bench, Session& store)
{
    constexpr int UNITS = 40;
    constexpr int EVENTS = 250;
    MzoSimulator sim;
    for (int adress = 1; adress <= UNITS; ++adress)
        sim.add_unit(adress, generate_log(EVENTS, std::uint32_t(adress)));
    sim.start();

    std::printf("memory: runs of %d units of %d events\n", UNITS, EVENTS);
    for (int run = 1; run <= 3; ++run) {
        const qint64 before = resident_bytes();
        const int threads_before = thread_count();
        bench.read(sim, QStringLiteral("1-40"));
        QApplication::processEvents();
        const qint64 after = resident_bytes();
        std::printf("  run %d: resident %.1f MiB before, %.1f MiB after (%+.1f KiB); threads %d before, %d after; "
                    "stored %lld, rows %d\n",
                    run, double(before) / 1048576, double(after) / 1048576, double(after - before) / 1024,
                    threads_before, thread_count(), static_cast<long long>(count_events(store)),
                    bench.window.widgets().table->model()->rowCount());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is known
    const int events = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (events < 1) {
        std::fprintf(stderr, "usage: bench_reading_run [events]\n");
        return 2;
    }

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary directory\n");
        return 1;
    }
    prepare_working_directory(dir);
    config_logs(dir.filePath(QStringLiteral("logs")));
    std::printf("working directory %s\n", dir.path().toUtf8().constData());

    Session store = get_session();
    create_tables(store);
    MainWindow window(store, load_startup_dictionaries());
    window.show();
    Answerer answerer;
    answerer.clock.start();
    Bench bench{window, answerer};

    measure_line(bench, events);
    measure_liveness(bench);
    measure_memory(bench, store);
    return 0;
}

#else

#include <cstdio>

int main()
{
    std::puts("bench_reading_run needs a pseudo-terminal (Unix).");
    return 0;
}

#endif
