// The report of N events (default 10,000) from 40 units, as the window
// writes it: the events in the event table's model, their summary, and the
// PDF written page by page into a temporary folder. The resident memory's
// growth while writing shows that it does not grow with the events.
//
// Prints:
//   report N events: <ms> ms, <bytes> bytes
//   resident growth while writing: <bytes> bytes
//
// Usage: bench_report [events]   (run offscreen unless QT_QPA_PLATFORM is set)
#include "bench_events.h"
#include "bench_memory.h"
#include "bench_workdir.h"
#include "core/event_summary.h"
#include "core/events_codes.h"
#include "report/report_writer.h"
#include "ui/table/event_table_model.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int UNITS = 40;

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const qint64 total = argc > 1 ? std::atoll(argv[1]) : 10000;
    QTemporaryDir dir;
    prepare_working_directory(dir);

    const auto dictionary = std::make_shared<const CodesDictionary>(get_codes_dictionary());
    const QList<QPair<qint64, QString>> codes = codes_and_descriptions(*dictionary);
    EventTableModel model(dictionary);
    const qint64 per_unit = (total + UNITS - 1) / UNITS;
    for (qint64 index = 0; index < total; ++index)
        model.insert_event(int(model.rowCount()), generated_event(codes, index, per_unit));

    ReportHeader header;
    header.logo = QImage(QStringLiteral("logo/varden-logo.png"));
    header.made_at = QDateTime::currentDateTime();
    header.port = QStringLiteral("COM5");
    header.version = program_version();
    header.origin.kind = EventsOrigin::READING;
    for (int unit = 1; unit <= UNITS; ++unit)
        header.origin.results.append({unit, QStringLiteral("Успешно"), per_unit, per_unit, per_unit / 50, QString(), {}, {}});
    header.origin.total_events = total;

    const QString file = dir.filePath(report_file_name(header.made_at));
    const qint64 resident_before = resident_bytes();
    qint64 resident_peak = resident_before;
    QElapsedTimer clock;
    clock.start();
    const EventSummary summary = summarize(model);
    ReportWriter writer(file, header, summary, model);
    bool written = writer.begin();
    while (written && !writer.done()) {
        written = writer.write_next_page();
        resident_peak = std::max(resident_peak, resident_bytes());
    }
    written = written && writer.finish();
    const qint64 elapsed = clock.elapsed();
    if (!written) {
        std::fprintf(stderr, "bench_report: %s\n", qPrintable(writer.error()));
        return 1;
    }
    std::printf("report %lld events: %lld ms, %lld bytes\n", total, elapsed, QFileInfo(file).size());
    std::printf("resident growth while writing: %lld bytes\n", resident_peak - resident_before);
    return 0;
}
