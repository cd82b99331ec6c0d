#pragma once
// The archive of what the jobs collected: every reading run (whole or cut
// short), every mzo-read run and every monitoring session becomes an entry
// in the user's documents folder, "Журнал МЗО-И/Архив" (MZO_ARCHIVE_DIR, when
// set, names another folder: the tests' own). The store is emptied at every
// start, reading and import; the archive keeps what it held.
//
// An entry is two files of one name: the events in the export format (the
// export's own writer, through a temporary file put in place once complete),
// which «Загрузить из файла» or a spreadsheet reads as it is, and an index
// (.json) beside it with what the format has no place for: the port, the
// addresses and which rows each unit gave, each unit's status and count,
// the source and the time taken, and which rows of which store the entry
// holds (so that a start can tell the rows no entry holds).
// The index is written after the events: an entry without one is unfinished
// and is not listed.
#include "app/reading_result.h"
#include "store/session.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;

inline const QString ARCHIVE_DIR_ENV = QStringLiteral("MZO_ARCHIVE_DIR");

// The sources of an entry, as the archive's window shows them.
inline const QString ARCHIVE_SOURCE_READING = QStringLiteral("Чтение");
inline const QString ARCHIVE_SOURCE_MZO_READ = QStringLiteral("mzo-read");
inline const QString ARCHIVE_SOURCE_MONITORING = QStringLiteral("Мониторинг");
inline const QString ARCHIVE_SOURCE_RECOVERED = QStringLiteral("Восстановлено");

// One unit of an entry: its outcome and the store's rows it gave (ids
// first_id..last_id; none when last_id < first_id).
// An identity of a stored event: its number, date and time and code.
struct ArchiveMark {
    qint64 id = 0;
    qint64 number = 0;
    QString date_time;  // the export's form
    qint64 event_code = 0;
    bool operator==(const ArchiveMark& other) const;
};

struct ArchiveUnit {
    int adress = 0;
    QString status;
    qint64 count = 0;
    qint64 first_id = 0;
    qint64 last_id = -1;
    // The unit's last event, which the next reading looks for.
    ArchiveMark last_mark;
};

// What a unit's reading has that its previous one had not.
struct NewEvents {
    enum Kind {
        first_reading,  // no entry holds the address: «—»
        unmatched,      // entries hold it, none's last event is in this reading: «?»
        counted,        // `count` events after the previous reading's last one
    };
    Kind kind = first_reading;
    qint64 count = 0;
    QDateTime previous_started;  // counted: when the previous reading began
};

// The new events of the unit `adress` whose rows are the store's ids
// first_id..last_id: its previous reading is the newest of `earlier` (newest
// first) holding the address whose last event appears again among them.
NewEvents new_events_of(Session& store, int adress, qint64 first_id, qint64 last_id,
                        const QList<struct ArchiveEntry>& earlier);

struct ArchiveEntry {
    QString source;
    QDateTime started;  // local time
    QString port;
    QList<int> adresses;
    qint64 seconds = 0;
    QList<ArchiveUnit> units;
    // The store's rows the entry holds: ids first_id..last_id.
    QString store_path;
    qint64 first_id = 1;
    qint64 last_id = 0;
    // Filled in by the write, or read from an index.
    qint64 events = 0;
    QString events_file;  // absolute path
    QString index_file;   // absolute path
    ArchiveMark first_mark;
    ArchiveMark last_mark;
};

class ReadingArchive : public QObject {
    Q_OBJECT
public:
    explicit ReadingArchive(QObject* parent = nullptr);
    // Waits for a write under way.
    ~ReadingArchive() override;

    // The archive's folder: MZO_ARCHIVE_DIR, else "Журнал МЗО-И/Архив" in the
    // user's documents folder.
    static QString folder();

    // mzo-read's --no-archive: no entry is written.
    void set_enabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }

    // Writes `entry` in a thread of its own; entry_written or failed follow
    // (through the owner's event loop). An earlier write is waited for first.
    // An entry without rows is not written.
    void write(const ArchiveEntry& entry);
    // The same, returning once written (the program's end, the start's
    // recovery); the signals come before it returns.
    void write_now(const ArchiveEntry& entry);
    // Returns once no write is under way, its outcome announced.
    void wait();
    bool writing() const;

    // The rows of the store at `store_path` that no entry holds, written as an
    // entry of source «Восстановлено»; true when there were none or they are
    // written. Runs before the start empties the store.
    bool recover(const QString& store_path);

    // The finished entries, newest first.
    static QList<ArchiveEntry> entries();
    // Removes an entry's two files; false when one stays.
    static bool remove(const ArchiveEntry& entry);

signals:
    void entry_written(const QString& events_file);
    // The archive could not be written: the text for the user. What the
    // store holds stays.
    void failed(const QString& message);

private:
    // Writes the entry's files; the failure's text, or empty.
    static QString write_files(ArchiveEntry entry, const std::function<bool(qint64 id)>& wanted,
                               QString* written_file);
    void report(const QString& failure, const QString& written_file);

    // The outcome of the write under way: its failure, the file written,
    // and whether it has been reported (by the thread's end or by wait()).
    struct Outcome {
        QString failure;
        QString written_file;
        bool reported = false;
    };
    void report_once(const std::shared_ptr<Outcome>& outcome);

    bool enabled_ = true;
    std::unique_ptr<QThread> thread_;
    std::shared_ptr<Outcome> outcome_;
};

// The text of an entry's addresses, as a file name holds it: "1-3,7".
QString archive_adresses_text(const QList<int>& adresses);
