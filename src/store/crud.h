#pragma once
// Store operations, queries and remembered settings. Every value reaches SQL
// as a bound parameter.
#include "core/models.h"
#include "store/session.h"
#include "core/events_codes.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <stdexcept>

// A decoded event whose code the dictionary does not list: nothing of its
// packet (or import) is stored.
class MissingEventCodeError : public std::runtime_error {
public:
    explicit MissingEventCodeError(qint64 event_code);
    qint64 event_code;
};

// A new connection to the database file in the working directory (or `path`).
Session get_session(const QString& path = DB_FILE_NAME, ConnectionGuard guard = ConnectionGuard::Locked);

// Creates `event`, `checkbox`, `remembered_combobox`, `save_file_path` and
// `report_folder_path` where missing; existing tables are used as found.
void create_tables(Session& session);

// Storage form of a DATETIME: "YYYY-MM-DD HH:MM:SS.000000"; std::invalid_argument
// for an invalid date_time (nothing is then written).
QString datetime_to_db_text(const QDateTime& date_time);
// The same as ASCII bytes in place, for binding without a string per row.
struct DateTimeDbText {
    char bytes[40];
    int size = 0;
};
DateTimeDbText datetime_to_db_bytes(const QDateTime& date_time);
// Accepts the storage form with or without the fraction; invalid on anything else.
QDateTime datetime_from_db_text(const QString& text);
// The same over the bytes SQLite gives (any byte beyond ASCII makes it invalid).
QDateTime datetime_from_db_text(const char* text, int size);

// Stores one packet's decoded events in one transaction, each with the
// description that `codes` gives its code; returns them with their ids, in order.
// Throws MissingEventCodeError or DatabaseError; then nothing is stored.
QList<Event> save_events_to_db(Session& session, const CodesDictionary& codes,
                               const QList<DecodedEvent>& events_param);
// Stores finished events (ids ignored) in one transaction; returns them with ids.
QList<Event> insert_events(Session& session, const QList<Event>& events);
// Deletes every stored event in one statement; ids restart at 1.
void clear_events_db(Session& session);

qint64 count_events(Session& session);
// The highest stored id; 0 when the store is empty.
qint64 last_event_id(Session& session);
// Deletes the stored events of ids first_id..last_id (one unit's rows).
void delete_events_between(Session& session, qint64 first_id, qint64 last_id);
// The id of the newest stored event among ids first_id..last_id whose
// number, date and time and code are `event`'s; nothing when there is none.
// One query, without listing the events: a unit's previous reading is found
// in a million rows.
std::optional<qint64> find_last_event_id(Session& session, qint64 first_id, qint64 last_id,
                                         const DecodedEvent& event);
QList<Event> get_all_events(Session& session);
// Every distinct (event_code, description) pair, in no particular order.
QList<QPair<qint64, QString>> get_distinct_codes(Session& session);
// The units (`mzo`) of the stored events, ascending, each once.
QList<qint64> get_units(Session& session);

// Conditions joined by AND; an empty optional is no condition.
struct EventFilter {
    std::optional<QPair<QDateTime, QDateTime>> date_time_range;  // inclusive
    std::optional<qint64> mzo;
    std::optional<qint64> pvn;
    std::optional<qint64> au;
    std::optional<qint64> channel;
    std::optional<qint64> event_code;
    std::optional<qint64> addit_param;
};
QList<Event> get_filtered_events(Session& session, const EventFilter& filter);

// Remembered settings: each table holds no row or exactly one.
void remember_checkbox(Session& session, bool is_checked);
bool is_checked_checkbox(Session& session);
void remember_combobox(Session& session, const QString& current_text);
void delete_remembered_combobox(Session& session);
QString combobox_remembered_text(Session& session);
void remember_save_file_path(Session& session, const QString& path);
std::optional<QString> get_save_file_path(Session& session);
// The folder of the last report, apart from the export's path.
void remember_report_folder(Session& session, const QString& folder);
std::optional<QString> get_report_folder(Session& session);
