// The summary of N stored events (default 1,000,000) from 40 units: the
// events are stored in a temporary sqlite.db, shown in the event table's
// model as the window shows them, and summarised (best of three runs).
//
// Prints:
//   summary N events: <ms> ms
//
// Usage: bench_summary [events]
#include "bench_events.h"
#include "bench_workdir.h"
#include "core/event_summary.h"
#include "core/events_codes.h"
#include "store/crud.h"
#include "ui/table/event_table_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int UNITS = 40;
constexpr int BATCH = 10000;

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 total = argc > 1 ? std::atoll(argv[1]) : 1000000;
    QTemporaryDir dir;
    prepare_working_directory(dir);

    const auto dictionary = std::make_shared<const CodesDictionary>(get_codes_dictionary());
    const QList<QPair<qint64, QString>> codes = codes_and_descriptions(*dictionary);

    Session session = get_session();
    create_tables(session);
    const qint64 per_unit = (total + UNITS - 1) / UNITS;
    for (qint64 first = 0; first < total; first += BATCH) {
        QList<Event> batch;
        for (qint64 index = first; index < std::min(total, first + BATCH); ++index)
            batch.append(generated_event(codes, index, per_unit));
        insert_events(session, batch);
    }

    EventTableModel model(dictionary);
    for (const Event& event : get_all_events(session))
        model.insert_event(model.rowCount(), event);

    qint64 best = -1;
    qint64 counted = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer clock;
        clock.start();
        const EventSummary summary = summarize(model);
        const qint64 elapsed = clock.elapsed();
        counted = summary.event_count();
        best = best < 0 ? elapsed : std::min(best, elapsed);
    }
    if (counted != total) {
        std::fprintf(stderr, "bench_summary: counted %lld of %lld events\n", counted, total);
        return 1;
    }
    std::printf("summary %lld events: %lld ms\n", total, best);
    return 0;
}
