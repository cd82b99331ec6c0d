/*
 * Keeps stored events on disk as pairs of files, an export text and a JSON index, and finds them
 * again. write() hands an entry's id range to a thread, while write_now() and recover() work in
 * the caller's; all three go through write_files, which opens its own Session and writes the index
 * last. The result is then reported once, by log and signal. entries() rebuilds the entries from
 * their indexes; recover() and new_events_of() look for their marks in a store to tell what is
 * already kept and what is new.
 */
#include "app/reading_archive.h"

#include "core/adresses.h"
#include "core/export_file.h"
#include "log/logs_configs.h"
#include "store/crud.h"
#include "store/event_stream.h"
#include "store/statement.h"
#include "workers/failure_text.h"
#include "workers/file_exchange.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <exception>
#include <optional>

namespace {

const QString EVENTS_SUFFIX = QStringLiteral(".txt");
const QString INDEX_SUFFIX = QStringLiteral(".json");
// recover() compares marks as text in this form and new_events_of parses it piece by piece, so a
// change here must be made there too, and marks in indexes already written would no longer match.
const QString MARK_FORMAT = QStringLiteral("yyyy.MM.dd HH:mm:ss");
const QString STARTED_FORMAT = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

QString absolute(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// The stored event of id `id`, as a mark; nothing when there is none.
std::optional<ArchiveMark> mark_of(Session& session, qint64 id)
{
    // The walk begins behind id - 1 and ends at the first row it meets. When the wanted row is
    // gone, that may be a later one, hence the comparison.
    std::optional<ArchiveMark> mark;
    for_each_event(
        session,
        [&mark, id](const Event& event) {
            if (event.id == id)
                mark = ArchiveMark{event.id, event.number, event.date_time.toString(MARK_FORMAT), event.event_code};
            return false;
        },
        id - 1);
    return mark;
}

QJsonObject mark_json(const ArchiveMark& mark)
{
    return QJsonObject{{QStringLiteral("id"), double(mark.id)},
                       {QStringLiteral("number"), double(mark.number)},
                       {QStringLiteral("date_time"), mark.date_time},
                       {QStringLiteral("event_code"), double(mark.event_code)}};
}

// A missing key reads as 0 or an empty text; a mark with an empty date_time makes new_events_of
// pass the unit by.
ArchiveMark mark_from(const QJsonObject& json)
{
    return ArchiveMark{qint64(json.value(QStringLiteral("id")).toDouble()),
                       qint64(json.value(QStringLiteral("number")).toDouble()),
                       json.value(QStringLiteral("date_time")).toString(),
                       qint64(json.value(QStringLiteral("event_code")).toDouble())};
}

QByteArray index_json(const ArchiveEntry& entry)
{
    QJsonArray adresses;
    for (int adress : entry.adresses)
        adresses.append(adress);
    QJsonArray units;
    for (const ArchiveUnit& unit : entry.units) {
        // Rows of the events file, counted from 1 after the header.
        const qint64 rows = std::max<qint64>(0, unit.last_id - unit.first_id + 1);
        // Units are kept as rows of the text file, not as store ids: in an entry starting at id
        // 101, a unit's ids 104..110 become first_row 4 and rows 7. A unit without rows gets 0 and
        // 0.
        units.append(QJsonObject{{QStringLiteral("adress"), unit.adress},
                                 {QStringLiteral("status"), unit.status},
                                 {QStringLiteral("count"), double(unit.count)},
                                 {QStringLiteral("first_row"), double(rows ? unit.first_id - entry.first_id + 1 : 0)},
                                 {QStringLiteral("rows"), double(rows)},
                                 {QStringLiteral("last_event"), mark_json(unit.last_mark)}});
    }
    const QJsonObject store{{QStringLiteral("path"), entry.store_path},
                            {QStringLiteral("first_id"), double(entry.first_id)},
                            {QStringLiteral("last_id"), double(entry.last_id)},
                            {QStringLiteral("first_event"), mark_json(entry.first_mark)},
                            {QStringLiteral("last_event"), mark_json(entry.last_mark)}};
    // Only the name of the events file is kept, so the pair can be moved together; entry_from
    // looks for it beside the index.
    const QJsonObject index{{QStringLiteral("source"), entry.source},
                            {QStringLiteral("started"), entry.started.toString(STARTED_FORMAT)},
                            {QStringLiteral("port"), entry.port},
                            {QStringLiteral("adresses"), adresses},
                            {QStringLiteral("seconds"), double(entry.seconds)},
                            {QStringLiteral("events"), double(entry.events)},
                            {QStringLiteral("events_file"), QFileInfo(entry.events_file).fileName()},
                            {QStringLiteral("units"), units},
                            {QStringLiteral("store"), store}};
    return QJsonDocument(index).toJson(QJsonDocument::Indented);
}

// Gives nothing when the index cannot be opened, is no JSON object or its events file is gone;
// entries() then leaves it out. A single missing key is no failure.
std::optional<ArchiveEntry> entry_from(const QString& index_file)
{
    QFile file(index_file);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject index = document.object();
    ArchiveEntry entry;
    entry.source = index.value(QStringLiteral("source")).toString();
    entry.started = QDateTime::fromString(index.value(QStringLiteral("started")).toString(), STARTED_FORMAT);
    entry.port = index.value(QStringLiteral("port")).toString();
    for (const QJsonValue& adress : index.value(QStringLiteral("adresses")).toArray())
        entry.adresses << adress.toInt();
    entry.seconds = qint64(index.value(QStringLiteral("seconds")).toDouble());
    entry.events = qint64(index.value(QStringLiteral("events")).toDouble());
    entry.index_file = absolute(index_file);
    entry.events_file =
        QFileInfo(index_file).dir().absoluteFilePath(index.value(QStringLiteral("events_file")).toString());
    for (const QJsonValue& value : index.value(QStringLiteral("units")).toArray()) {
        const QJsonObject unit = value.toObject();
        const qint64 first_row = qint64(unit.value(QStringLiteral("first_row")).toDouble());
        const qint64 rows = qint64(unit.value(QStringLiteral("rows")).toDouble());
        // The ids set here are rows of the events file, while an entry about to be written has
        // store ids: first_row 4 and rows 7 give 4..10. Adding entry.first_id - 1 leads back to
        // store ids. Rows 0 gives 0..-1, the empty range tested for by last_id < first_id.
        entry.units << ArchiveUnit{unit.value(QStringLiteral("adress")).toInt(),
                                   unit.value(QStringLiteral("status")).toString(),
                                   qint64(unit.value(QStringLiteral("count")).toDouble()), first_row,
                                   first_row + rows - 1,
                                   mark_from(unit.value(QStringLiteral("last_event")).toObject())};
    }
    const QJsonObject store = index.value(QStringLiteral("store")).toObject();
    entry.store_path = store.value(QStringLiteral("path")).toString();
    entry.first_id = qint64(store.value(QStringLiteral("first_id")).toDouble());
    entry.last_id = qint64(store.value(QStringLiteral("last_id")).toDouble());
    entry.first_mark = mark_from(store.value(QStringLiteral("first_event")).toObject());
    entry.last_mark = mark_from(store.value(QStringLiteral("last_event")).toObject());
    if (!QFileInfo::exists(entry.events_file))
        return std::nullopt;
    return entry;
}

// A free name for an entry: date, time, source and addresses.
QString entry_base_name(const QDir& folder, const ArchiveEntry& entry)
{
    QString base = entry.started.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) + QLatin1Char(' ') + entry.source;
    if (!entry.adresses.isEmpty())
        base += QLatin1Char(' ') + archive_adresses_text(entry.adresses);
    QString name = base;
    // Both names must be free, as the two files share one. A second entry of the same second,
    // source and addresses gets " (2)", the next " (3)".
    for (int copy = 2; QFileInfo::exists(folder.filePath(name + EVENTS_SUFFIX)) ||
                       QFileInfo::exists(folder.filePath(name + INDEX_SUFFIX));
         ++copy)
        name = base + QStringLiteral(" (%1)").arg(copy);
    return name;
}

QString failure_message(const QString& cause)
{
    return QStringLiteral("Не удаётся записать архив чтений в папку «%1»: %2. Прочитанные события остались в "
                          "программе: сохраните их кнопкой «Экспорт».")
        .arg(QDir::toNativeSeparators(ReadingArchive::folder()), cause);
}

}  // namespace

// Needs `earlier` newest first, as entries() sorts it, because the first mark found ends the
// search. When the newest mark is not among the rows, older entries are tried, so the count may
// span several readings.
NewEvents new_events_of(Session& store, int adress, qint64 first_id, qint64 last_id,
                        const QList<ArchiveEntry>& earlier)
{
    NewEvents found;
    for (const ArchiveEntry& entry : earlier) {
        for (const ArchiveUnit& unit : entry.units) {
            if (unit.adress != adress || unit.last_id < unit.first_id || unit.last_mark.date_time.isEmpty())
                continue;
            // Set before the search, so that an address whose marks are all missing from the rows
            // ends as unmatched, not as first_reading.
            found.kind = NewEvents::unmatched;
            DecodedEvent last;
            last.number = unit.last_mark.number;
            // A naive date and time: no local rule may make it invalid.
            const QStringList parts = unit.last_mark.date_time.split(QLatin1Char(' '));
            if (parts.size() == 2)
                last.date_time = make_naive_datetime(QDate::fromString(parts[0], QStringLiteral("yyyy.MM.dd")),
                                                     QTime::fromString(parts[1], QStringLiteral("HH:mm:ss")));
            last.event_code = unit.last_mark.event_code;
            if (const std::optional<qint64> id = find_last_event_id(store, first_id, last_id, last)) {
                found.kind = NewEvents::counted;
                // Takes the unit's ids as consecutive: with rows 101..110 and the earlier last
                // event at 107, 3 are new. At 110 the count is 0, and the kind is still counted.
                found.count = last_id - *id;
                found.previous_started = entry.started;
                return found;
            }
        }
    }
    return found;
}

// Id and contents must both agree: in a store emptied and filled again a row may carry an old id
// with other contents, and recover() must not take it for a kept one.
bool ArchiveMark::operator==(const ArchiveMark& other) const
{
    return id == other.id && number == other.number && date_time == other.date_time &&
           event_code == other.event_code;
}

QString archive_adresses_text(const QList<int>& adresses)
{
    // std::unique drops only neighbouring repeats, so the sort comes first: 7, 3, 1, 2, 3 becomes
    // 1, 2, 3, 7 and then "1-3,7".
    QList<int> sorted = adresses;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return adresses_list_text(sorted).remove(QLatin1Char(' '));
}

ReadingArchive::ReadingArchive(QObject* parent) : QObject(parent) {}

// Destroying a QThread that still runs ends the program, so the thread is waited for before
// thread_ goes. An outcome not yet reported is announced while the object can still emit.
ReadingArchive::~ReadingArchive()
{
    wait();
}

QString ReadingArchive::folder()
{
    const QString chosen = qEnvironmentVariable(ARCHIVE_DIR_ENV.toUtf8().constData());
    if (!chosen.isEmpty())
        return absolute(chosen);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Журнал МЗО-И/Архив"));
}

// thread_ outlives its run until the next write replaces it, so its presence alone does not mean a
// write is under way.
bool ReadingArchive::writing() const
{
    return thread_ && !thread_->isFinished();
}

// Blocks without running the event loop, so the finished signal cannot deliver the outcome
// meanwhile; it is reported here, and the queued call later finds it reported. The thread fills
// the Outcome without a lock, so it must have ended before the outcome is read.
void ReadingArchive::wait()
{
    if (thread_)
        thread_->wait();
    if (outcome_)
        report_once(outcome_);
}

void ReadingArchive::report_once(const std::shared_ptr<Outcome>& outcome)
{
    if (outcome->reported)
        return;
    // Set before report(), since a receiver of its signals may call wait() or write() and come
    // back here with the same outcome.
    outcome->reported = true;
    report(outcome->failure, outcome->written_file);
}

void ReadingArchive::write(const ArchiveEntry& entry)
{
    if (!enabled_ || entry.last_id < entry.first_id)
        return;
    wait();
    auto outcome = std::make_shared<Outcome>();
    outcome_ = outcome;
    // The thread has its own copy of the entry and shares only the Outcome, so the caller's entry
    // may go and this object is not touched from there.
    thread_.reset(QThread::create([entry, outcome] {
        const auto last_id = entry.last_id;
        // The export is given a first id but no last one, so the filter sets the end: for an entry
        // of 101..110, a row 111 stored meanwhile stays out.
        outcome->failure =
            write_files(entry, [last_id](qint64 id) { return id <= last_id; }, &outcome->written_file);
    }));
    // The outcome reaches the faces from the owner's thread.
    connect(thread_.get(), &QThread::finished, this, [this, outcome] { report_once(outcome); });
    thread_->start();
}

void ReadingArchive::write_now(const ArchiveEntry& entry)
{
    if (!enabled_ || entry.last_id < entry.first_id)
        return;
    wait();
    const auto last_id = entry.last_id;
    QString written;
    const QString failure = write_files(entry, [last_id](qint64 id) { return id <= last_id; }, &written);
    report(failure, written);
}

void ReadingArchive::report(const QString& failure, const QString& written_file)
{
    if (!failure.isEmpty()) {
        log_error(failure);
        emit failed(failure);
        return;
    }
    if (!written_file.isEmpty()) {
        log_info(QStringLiteral("Архив чтений: записан файл %1").arg(QDir::toNativeSeparators(written_file)));
        emit entry_written(written_file);
    }
}

// Static and without signals, because write() runs it in another thread; a failure goes back as
// text. The entry is a copy, completed here with names, count and marks before the index is made
// from it. A failure after the export began removes the events file, so that none is left without
// an index.
QString ReadingArchive::write_files(ArchiveEntry entry, const std::function<bool(qint64 id)>& wanted,
                                    QString* written_file)
{
    QDir folder(ReadingArchive::folder());
    if (!folder.mkpath(QStringLiteral(".")))
        return failure_message(QStringLiteral("папка не создаётся"));
    const QString base = entry_base_name(folder, entry);
    entry.events_file = folder.absoluteFilePath(base + EVENTS_SUFFIX);
    entry.index_file = folder.absoluteFilePath(base + INDEX_SUFFIX);
    // recover() compares this path as text, so it goes into the index absolute.
    entry.store_path = absolute(entry.store_path);
    try {
        // A connection of this write's own, opened, used and closed here.
        Session session(entry.store_path, ConnectionGuard::OneThread);
        entry.events = write_events_to_file(entry.events_file, session, entry.first_id, wanted);
        // Reached from recover() when entries already hold all the rows. An empty answer with
        // *written_file left alone is no failure, and report() then neither logs nor emits.
        if (entry.events == 0) {
            QFile::remove(entry.events_file);
            return QString();
        }
        for (ArchiveUnit& unit : entry.units) {
            if (unit.last_id >= unit.first_id)
                unit.last_mark = mark_of(session, unit.last_id).value_or(ArchiveMark{});
        }
        entry.first_mark = mark_of(session, entry.first_id).value_or(ArchiveMark{});
        entry.last_mark = mark_of(session, entry.last_id).value_or(ArchiveMark{});
    } catch (const ExportFileError& error) {
        QFile::remove(entry.events_file);
        return failure_message(QString::fromUtf8(error.what()));
    } catch (...) {
        // An exception leaving a thread's function would end the program, so whatever else the
        // store or the export throws becomes text here.
        QFile::remove(entry.events_file);
        return failure_message(failure_text(std::current_exception(), FailureAudience::log, entry.store_path));
    }
    // QSaveFile puts the file in place only at commit(), so entries() meets a whole index or none.
    QSaveFile index(entry.index_file);
    if (!index.open(QIODevice::WriteOnly) || index.write(index_json(entry)) < 0 || !index.commit()) {
        QFile::remove(entry.events_file);
        return failure_message(index.errorString());
    }
    *written_file = entry.events_file;
    return QString();
}

// Finds the store's id range and the parts that entries hold, then writes the remaining rows as
// one entry. That entry's range still spans the whole store, so a second call on an unchanged
// store finds everything held and writes nothing.
bool ReadingArchive::recover(const QString& store_path)
{
    const QString path = absolute(store_path);
    qint64 last_id = 0;
    qint64 first_id = 0;
    QList<std::pair<qint64, qint64>> held;
    try {
        Session session(path);
        // A store without its tables yet (a start that stops before making
        // them) holds nothing to keep.
        Statement table(session, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'event'");
        if (!table.step() || table.column_int64(0) == 0 || count_events(session) == 0)
            return true;
        for_each_event(session, [&first_id, &last_id](const Event& event) {
            // 0 stands for no row seen yet. The first and last rows met become the ends of the
            // range, which relies on the walk going in id order.
            if (first_id == 0)
                first_id = event.id;
            last_id = event.id;
            return true;
        });
        // An entry holds its rows while the store still has them as written.
        for (const ArchiveEntry& entry : entries()) {
            if (entry.store_path != path)
                continue;
            // The two end rows stand for the whole range; when either one differs from its mark,
            // the entry's ids do not count as held and are written again.
            if (mark_of(session, entry.first_id).value_or(ArchiveMark{}) == entry.first_mark &&
                mark_of(session, entry.last_id).value_or(ArchiveMark{}) == entry.last_mark)
                held.append({entry.first_id, entry.last_id});
        }
    } catch (...) {
        const QString failure =
            failure_message(failure_text(std::current_exception(), FailureAudience::log, path));
        log_error(failure);
        emit failed(failure);
        return false;
    }
    // With rows 1..50 in the store and entries holding 1..30 and 41..50, only 31..40 get written.
    const auto is_held = [&held](qint64 id) {
        return std::any_of(held.cbegin(), held.cend(),
                           [id](const std::pair<qint64, qint64>& range) { return range.first <= id && id <= range.second; });
    };
    ArchiveEntry entry;
    entry.source = ARCHIVE_SOURCE_RECOVERED;
    entry.started = QDateTime::currentDateTime();
    entry.store_path = path;
    entry.first_id = first_id;
    entry.last_id = last_id;
    wait();
    QString written;
    const QString failure = write_files(entry, [&is_held](qint64 id) { return !is_held(id); }, &written);
    report(failure, written);
    return failure.isEmpty();
}

QList<ArchiveEntry> ReadingArchive::entries()
{
    QList<ArchiveEntry> found;
    const QDir folder(ReadingArchive::folder());
    for (const QFileInfo& index : folder.entryInfoList({QStringLiteral("*") + INDEX_SUFFIX}, QDir::Files)) {
        if (std::optional<ArchiveEntry> entry = entry_from(index.absoluteFilePath()))
            found << *entry;
    }
    std::stable_sort(found.begin(), found.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
        return a.started != b.started ? a.started > b.started : a.index_file > b.index_file;
    });
    return found;
}

bool ReadingArchive::remove(const ArchiveEntry& entry)
{
    // The index first: an entry without it is no longer listed.
    const bool index_removed = QFile::remove(entry.index_file) || !QFileInfo::exists(entry.index_file);
    // A file already gone counts as removed, so removing an entry twice succeeds. The events file
    // is tried even when the index stays.
    const bool events_removed = QFile::remove(entry.events_file) || !QFileInfo::exists(entry.events_file);
    return index_removed && events_removed;
}
