/*
 * Keeps events in an SQLite table and reads them back whole, filtered or summarised. The table,
 * the insert and the select are all built from EVENT_COLUMNS, so one list sets the column order
 * that binding and reading rely on. Decoded events first get their entry from the codes
 * dictionary, then store_events() writes the batch in one transaction and returns it with the new
 * ids. Dates are stored as fixed-width text, which for years 1 to 9999 sorts as the moments do, so
 * queries compare them as plain text. create_tables() has to run on a new database before the
 * other calls.
 */
#include "store/crud.h"

#include "store/event_rows.h"
#include "store/statement.h"

#include <QLocale>
#include <QVector>

#include <cstring>
#include <string>

MissingEventCodeError::MissingEventCodeError(qint64 code)
    : std::runtime_error("event code " + std::to_string(code) + " is not listed in the message files"),
      event_code(code)
{
}

Session get_session(const QString& path, ConnectionGuard guard)
{
    return Session(path, guard);
}

// Safe to repeat, as existing tables are left alone; for the same reason a column added to
// EVENT_COLUMNS does not reach an event table that already exists. The commit comes after the last
// statement, so the tables appear together.
void create_tables(Session& session)
{
    Transaction transaction(session);
    // An INTEGER PRIMARY KEY is SQLite's own row number, which is why store_events() can take an
    // event's id from last_insert_rowid().
    std::string event_table = "CREATE TABLE IF NOT EXISTS event (id INTEGER NOT NULL PRIMARY KEY";
    for (const EventColumn& column : EVENT_COLUMNS)
        event_table += std::string(", ") + column.store_name + ' ' + column.store_type;
    exec_sql(session, (event_table + ')').c_str());
    exec_sql(session,
             "CREATE TABLE IF NOT EXISTS checkbox (id INTEGER NOT NULL PRIMARY KEY, is_checked BOOLEAN)");
    exec_sql(session,
             "CREATE TABLE IF NOT EXISTS remembered_combobox "
             "(id INTEGER NOT NULL PRIMARY KEY, current_text VARCHAR)");
    exec_sql(session,
             "CREATE TABLE IF NOT EXISTS save_file_path (id INTEGER NOT NULL PRIMARY KEY, path VARCHAR)");
    exec_sql(session,
             "CREATE TABLE IF NOT EXISTS report_folder_path (id INTEGER NOT NULL PRIMARY KEY, path VARCHAR)");
    transaction.commit();
}

namespace {

// `value` (0 or more) as exactly `width` ASCII digits.
char* put_digits(char* out, int value, int width)
{
    // Filled from the right, so short numbers get leading zeros: 7 in width 2 gives "07". Digits
    // beyond the width are dropped, so the caller must make sure that the value fits.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// The digits of text[from, from + length) as a number; the caller has checked them.
int digits_value(const char* text, int from, int length)
{
    int value = 0;
    for (int i = from; i < from + length; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

}  // namespace

QString datetime_to_db_text(const QDateTime& date_time)
{
    const DateTimeDbText text = datetime_to_db_bytes(date_time);
    return QString::fromLatin1(text.bytes, text.size);
}

DateTimeDbText datetime_to_db_bytes(const QDateTime& date_time)
{
    if (!date_time.isValid())
        throw std::invalid_argument("an invalid date and time cannot be stored");
    int year = 0, month = 0, day = 0;
    date_time.date().getDate(&year, &month, &day);
    const QTime time = date_time.time();
    // QTime holds milliseconds, so the last three of the six digits are zeros: 120 ms becomes
    // "120000".
    const int microseconds = time.msec() * 1000;
    DateTimeDbText text;
    if (year < 1 || year > 9999) {
        // No four-digit year: the C locale's form (a wider year, a sign before
        // year 1). The C locale: the stored texts are compared as text, and a
        // system locale with other digits (Arabic, Persian) would make them
        // unreadable.
        const QByteArray general = (QLocale::c().toString(date_time, QStringLiteral("yyyy-MM-dd HH:mm:ss.")) +
                                    QStringLiteral("%1").arg(microseconds, 6, 10, QLatin1Char('0')))
                                       .toLatin1();
        // The copy is limited to the buffer, as the length of this form is not fixed.
        text.size = qMin(general.size(), int(sizeof text.bytes));
        std::memcpy(text.bytes, general.constData(), size_t(text.size));
        return text;
    }
    // Written digit by digit: every stored event passes here, and the
    // locale's general formatting cost more than the insert itself.
    char* out = put_digits(text.bytes, year, 4);
    *out++ = '-';
    out = put_digits(out, month, 2);
    *out++ = '-';
    out = put_digits(out, day, 2);
    *out++ = ' ';
    out = put_digits(out, time.hour(), 2);
    *out++ = ':';
    out = put_digits(out, time.minute(), 2);
    *out++ = ':';
    out = put_digits(out, time.second(), 2);
    *out++ = '.';
    out = put_digits(out, microseconds, 6);
    text.size = int(out - text.bytes);
    return text;
}

QDateTime datetime_from_db_text(const QString& text)
{
    // A character beyond Latin-1 becomes '?', which the form refuses as it
    // refuses every byte beyond ASCII.
    const QByteArray latin1 = text.toLatin1();
    return datetime_from_db_text(latin1.constData(), latin1.size());
}

QDateTime datetime_from_db_text(const char* text, int size)
{
    // "YYYY-MM-DD HH:MM:SS" optionally followed by "." and 1 to 6 digits.
    // Parsed by position: workers read rows concurrently, and this needs no
    // shared parser state; and every listed row passes here.
    static const char FORM[] = "0000-00-00 00:00:00";
    const int base = int(sizeof(FORM)) - 1;
    // The base form has 19 characters. 20 would be a point without digits and is refused; 21 to 26
    // carry one to six fraction digits.
    if (size != base && (size < base + 2 || size > base + 7))
        return {};
    for (int i = 0; i < size; ++i) {
        const char c = text[i];
        // A '0' in the form stands for any digit, and other characters must match exactly. Past
        // the base, a point and then digits are expected. Once this loop has passed,
        // digits_value() can read its positions unchecked.
        const char expected = i < base ? FORM[i] : (i == base ? '.' : '0');
        if (expected == '0' ? !(c >= '0' && c <= '9') : c != expected)
            return {};
    }
    // Fraction digits are the leading digits of microseconds; keep milliseconds.
    int msec = 0;
    if (size > base) {
        // ".5" has one digit: 5 is scaled twice to 500 ms. ".123456" uses only its first three
        // digits and gives 123 ms, cut rather than rounded.
        const int digits = qMin(3, size - base - 1);
        msec = digits_value(text, base + 1, digits);
        for (int i = digits; i < 3; ++i)
            msec *= 10;
    }
    // The check above covers the form, not the ranges: month 13 passes it and only here yields an
    // invalid QDate.
    return make_naive_datetime(
        QDate(digits_value(text, 0, 4), digits_value(text, 5, 2), digits_value(text, 8, 2)),
        QTime(digits_value(text, 11, 2), digits_value(text, 14, 2), digits_value(text, 17, 2), msec));
}

namespace {

// Stores finished events in one transaction, filling in their ids. The date
// texts are made before the transaction starts, so bad input writes nothing.
QList<Event> store_events(Session& session, QList<Event> events)
{
    // An empty batch returns before a transaction is opened.
    if (events.isEmpty())
        return events;
    QVector<DateTimeDbText> date_texts;
    date_texts.reserve(events.size());
    // An invalid date throws here. The texts stay in step with `events` by index, which the loop
    // below relies on.
    for (const Event& event : events)
        date_texts.append(datetime_to_db_bytes(event.date_time));

    Transaction transaction(session);
    Statement insert(session, insert_event_sql());
    for (int i = 0; i < events.size(); ++i) {
        Event& event = events[i];
        // Held in a local so that the bytes outlive step(), which runs the insert.
        const QByteArray description = event.description.toUtf8();
        bind_event(insert, event, date_texts[i], description);
        insert.step();
        // Makes the one prepared statement ready for the next event, so the SQL is not prepared
        // again for each row.
        insert.reset();
        // Read right after its own insert, since the next one replaces the value. Any id the event
        // came with is overwritten.
        event.id = last_insert_rowid(session);
    }
    transaction.commit();
    return events;
}

QList<Event> read_events(Statement& query)
{
    QList<Event> events;
    while (query.step())
        events.append(read_event_row(query));
    return events;
}

}  // namespace

// The id column is left out, so SQLite assigns it. The placeholders follow EVENT_COLUMNS: columns
// a and b would give "INSERT INTO event (a, b) VALUES (?, ?)". The text is built on the first call
// and kept in a static, so the returned pointer stays valid for later callers.
const char* insert_event_sql()
{
    static const std::string sql = [] {
        std::string names;
        std::string values;
        for (const EventColumn& column : EVENT_COLUMNS) {
            names += std::string(names.empty() ? "" : ", ") + column.store_name;
            values += values.empty() ? "?" : ", ?";
        }
        return "INSERT INTO event (" + names + ") VALUES (" + values + ")";
    }();
    return sql.c_str();
}

// The id comes first and the columns follow in the order of EVENT_COLUMNS, as read_event_row()
// expects. `rest` goes into the SQL as it is, so values belong in placeholders.
std::string select_events_sql(const char* rest)
{
    std::string sql = "SELECT id";
    for (const EventColumn& column : EVENT_COLUMNS)
        sql += std::string(", ") + column.store_name;
    return sql + " FROM event " + rest;
}

// `row` must stand on a row of a query made by select_events_sql(), because columns are found by
// position.
Event read_event_row(const Statement& row)
{
    Event event;
    event.id = row.column_int64(0);
    for (int column = 0; column < EVENT_COLUMN_COUNT; ++column) {
        // Shifted by one, as the id holds position 0.
        const int index = column + 1;
        switch (EVENT_COLUMNS[column].kind) {
        case ColumnKind::WholeNumber: event.*EVENT_COLUMNS[column].number = row.column_int64(index); break;
        case ColumnKind::DateTime:
            // A NULL date leaves the event's own initial value, while a text that does not parse
            // is an error naming the row: damaged data does not pass for a missing date.
            if (!row.is_null(index)) {
                const QByteArray text = row.column_raw_bytes(index);
                event.date_time = datetime_from_db_text(text.constData(), text.size());
                if (!event.date_time.isValid())
                    throw DatabaseError("event " + std::to_string(event.id) + " has an unreadable date_time \"" +
                                        QString::fromUtf8(text).toStdString() + "\"");
            }
            break;
        case ColumnKind::Description: event.description = row.column_text(index); break;
        }
    }
    return event;
}

QList<Event> save_events_to_db(Session& session, const CodesDictionary& codes,
                               const QList<DecodedEvent>& events_param)
{
    QList<Event> events;
    events.reserve(events_param.size());
    for (const DecodedEvent& decoded : events_param) {
        const auto entry = codes.constFind(decoded.event_code);
        // The first unknown code ends the whole call. All codes are looked up before
        // store_events() runs, so nothing of the batch has been written by then.
        if (entry == codes.constEnd())
            throw MissingEventCodeError(decoded.event_code);
        events.append(make_event(decoded, entry->first));
    }
    return store_events(session, events);
}

// For events that already have their descriptions: no dictionary is consulted, and the returned
// copies carry newly assigned ids.
QList<Event> insert_events(Session& session, const QList<Event>& events)
{
    return store_events(session, events);
}

// The id column has no AUTOINCREMENT, so once the table is empty SQLite starts numbering from 1
// again.
void clear_events_db(Session& session)
{
    // Outside a transaction the single statement commits by itself.
    exec_sql(session, "DELETE FROM event");
}

qint64 count_events(Session& session)
{
    Statement query(session, "SELECT count(*) FROM event");
    // A count without GROUP BY yields exactly one row, even for an empty table, so the result of
    // step() needs no check.
    query.step();
    return query.column_int64(0);
}

qint64 last_event_id(Session& session)
{
    // max() over no rows is NULL; coalesce turns it into 0, below any id SQLite assigns by itself
    // to a new table's rows.
    Statement query(session, "SELECT coalesce(max(id), 0) FROM event");
    query.step();
    return query.column_int64(0);
}

void delete_events_between(Session& session, qint64 first_id, qint64 last_id)
{
    // BETWEEN includes both ends; with first_id above last_id it matches nothing.
    Statement query(session, "DELETE FROM event WHERE id BETWEEN ?1 AND ?2");
    query.bind(1, first_id);
    query.bind(2, last_id);
    query.step();
}

std::optional<qint64> find_last_event_id(Session& session, qint64 first_id, qint64 last_id,
                                         const DecodedEvent& event)
{
    // Such a date has no stored text, and datetime_to_db_text() would throw on it below.
    if (!event.date_time.isValid())
        return std::nullopt;
    // The date is matched as text, so it must be written exactly as store_events() writes it.
    // Among equal events the one with the highest id wins.
    Statement query(session,
                    "SELECT id FROM event WHERE id BETWEEN ?1 AND ?2 AND number = ?3 AND date_time = ?4 "
                    "AND event_code = ?5 ORDER BY id DESC LIMIT 1");
    query.bind(1, first_id);
    query.bind(2, last_id);
    query.bind(3, event.number);
    query.bind(4, datetime_to_db_text(event.date_time));
    query.bind(5, event.event_code);
    if (!query.step())
        return std::nullopt;
    return query.column_int64(0);
}

QList<Event> get_all_events(Session& session)
{
    Statement query(session, select_events_sql("ORDER BY id").c_str());
    return read_events(query);
}

QList<QPair<qint64, QString>> get_distinct_codes(Session& session)
{
    // Distinct pairs, not distinct codes: a code stored with two descriptions comes back twice.
    // The order is not set.
    Statement query(session, "SELECT DISTINCT event_code, description FROM event");
    QList<QPair<qint64, QString>> codes;
    while (query.step())
        codes.append({query.column_int64(0), query.column_text(1)});
    return codes;
}

QList<qint64> get_units(Session& session)
{
    Statement query(session, "SELECT DISTINCT mzo FROM event ORDER BY mzo");
    QList<qint64> units;
    while (query.step())
        units.append(query.column_int64(0));
    return units;
}

// Conditions are joined by AND and both ends of the date range are included. A row whose date is
// NULL passes while no range is given but drops out as soon as there is one, since comparing NULL
// never holds.
QList<Event> get_filtered_events(Session& session, const EventFilter& filter)
{
    // One constant text for every combination: an absent condition is bound
    // as NULL and then holds for every row.
    Statement query(session,
                    select_events_sql("WHERE (?1 IS NULL OR date_time >= ?1) AND (?2 IS NULL OR date_time <= ?2) "
                                      "AND (?3 IS NULL OR mzo = ?3) AND (?4 IS NULL OR pvn = ?4) "
                                      "AND (?5 IS NULL OR au = ?5) AND (?6 IS NULL OR channel = ?6) "
                                      "AND (?7 IS NULL OR event_code = ?7) AND (?8 IS NULL OR addit_param = ?8) "
                                      "ORDER BY id")
                        .c_str());
    // Each numbered placeholder occurs twice in the text but is bound once. The bounds take the
    // same form as the stored dates, so comparing text compares moments; an invalid bound throws.
    if (filter.date_time_range) {
        query.bind(1, datetime_to_db_text(filter.date_time_range->first));
        query.bind(2, datetime_to_db_text(filter.date_time_range->second));
    } else {
        query.bind_null(1);
        query.bind_null(2);
    }
    query.bind(3, filter.mzo);
    query.bind(4, filter.pvn);
    query.bind(5, filter.au);
    query.bind(6, filter.channel);
    query.bind(7, filter.event_code);
    query.bind(8, filter.addit_param);
    return read_events(query);
}
