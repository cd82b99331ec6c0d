// The archive of a reading of N events (default 1,000,000) from one unit:
// the entry written from the store (events file in the export format and
// its index), then the new events of a second reading of the unit, whose log
// grew by a tenth, found against that entry. Both in a temporary folder.
//
// Prints:
//   archive N events: <ms> ms
//   compare N events: <ms> ms
//
// Usage: bench_archive [events]
#include "app/reading_archive.h"
#include "bench_events.h"
#include "bench_workdir.h"
#include "core/events_codes.h"
#include "store/crud.h"
#include "store/event_stream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// The unit's log of `count` events, from its first one, into the emptied store.
void store_reading(Session& store, const QList<QPair<qint64, QString>>& codes, qint64 count, qint64 per_unit)
{
    EventsReplacement replacement(store);
    for (qint64 index = 0; index < count; ++index)
        replacement.add(generated_event(codes, index % per_unit, per_unit));
    replacement.commit();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 total = argc > 1 ? std::atoll(argv[1]) : 1000000;
    QTemporaryDir dir;
    prepare_working_directory(dir);
    qputenv("MZO_ARCHIVE_DIR", QFile::encodeName(dir.filePath(QStringLiteral("Архив"))));

    const auto dictionary = std::make_shared<const CodesDictionary>(get_codes_dictionary());
    const QList<QPair<qint64, QString>> codes = codes_and_descriptions(*dictionary);
    // Numbers stay distinct within a log of up to twice `total`.
    const qint64 per_unit = total * 2;
    Session store = get_session();
    create_tables(store);
    store_reading(store, codes, total, per_unit);

    ArchiveEntry entry;
    entry.source = ARCHIVE_SOURCE_READING;
    entry.started = QDateTime::currentDateTime();
    entry.port = QStringLiteral("COM5");
    entry.adresses = {1};
    entry.store_path = store.path();
    entry.first_id = 1;
    entry.last_id = total;
    entry.units = {ArchiveUnit{1, QStringLiteral("Успешно"), total, 1, total, {}}};
    ReadingArchive archive;
    QString failure;
    QObject::connect(&archive, &ReadingArchive::failed, [&failure](const QString& text) { failure = text; });
    QElapsedTimer clock;
    clock.start();
    archive.write_now(entry);
    const qint64 archived = clock.elapsed();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "bench_archive: %s\n", qPrintable(failure));
        return 1;
    }
    std::printf("archive %lld events: %lld ms\n", total, archived);

    // The next visit: the log has grown by a tenth.
    const qint64 grown = total + total / 10;
    store_reading(store, codes, grown, per_unit);
    clock.restart();
    const QList<ArchiveEntry> earlier = ReadingArchive::entries();
    const NewEvents found = new_events_of(store, 1, 1, grown, earlier);
    const qint64 compared = clock.elapsed();
    if (found.kind != NewEvents::counted || found.count != grown - total) {
        std::fprintf(stderr, "bench_archive: %lld new events found, %lld expected\n", found.count, grown - total);
        return 1;
    }
    std::printf("compare %lld events: %lld ms\n", grown, compared);
    return 0;
}
