#include "store/crud.h"

#include "store/event_rows.h"
#include "store/statement.h"

#include <QLocale>

#include <string>

MissingEventCodeError::MissingEventCodeError(qint64 code)
    : std::runtime_error("event code " + std::to_string(code) + " is not listed in the message files"),
      event_code(code)
{
}

Session get_session(const QString& path)
{
    return Session(path);
}

void create_tables(Session& session)
{
    Transaction transaction(session);
    exec_sql(session,
             "CREATE TABLE IF NOT EXISTS event ("
             "id INTEGER NOT NULL PRIMARY KEY, "
             "number INTEGER, "
             "date_time DATETIME, "
             "mzo INTEGER, "
             "pvn INTEGER, "
             "au INTEGER, "
             "channel INTEGER, "
             "event_code INTEGER, "
             "addit_param INTEGER, "
             "description VARCHAR)");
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

QString datetime_to_db_text(const QDateTime& date_time)
{
    if (!date_time.isValid())
        throw std::invalid_argument("an invalid date and time cannot be stored");
    // The C locale: the stored texts are compared as text, and a system
    // locale with other digits (Arabic, Persian) would make them unreadable.
    const int microseconds = date_time.time().msec() * 1000;
    return QLocale::c().toString(date_time, QStringLiteral("yyyy-MM-dd HH:mm:ss.")) +
           QStringLiteral("%1").arg(microseconds, 6, 10, QLatin1Char('0'));
}

QDateTime datetime_from_db_text(const QString& text)
{
    // "YYYY-MM-DD HH:MM:SS" optionally followed by "." and 1 to 6 digits.
    // Parsed by position: workers read rows concurrently, and this needs no
    // shared parser state.
    static const char FORM[] = "0000-00-00 00:00:00";
    const int base = int(sizeof(FORM)) - 1;
    if (text.size() != base && (text.size() < base + 2 || text.size() > base + 7))
        return {};
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char expected = i < base ? FORM[i] : (i == base ? '.' : '0');
        if (expected == '0' ? !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) : c != QLatin1Char(expected))
            return {};
    }
    const auto number = [&text](int from, int length) { return text.midRef(from, length).toInt(); };
    // Fraction digits are the leading digits of microseconds; keep milliseconds.
    const int msec = text.size() > base
                         ? text.mid(base + 1).leftJustified(6, QLatin1Char('0')).left(3).toInt()
                         : 0;
    return make_naive_datetime(QDate(number(0, 4), number(5, 2), number(8, 2)),
                               QTime(number(11, 2), number(14, 2), number(17, 2), msec));
}

namespace {

// Stores finished events in one transaction, filling in their ids. The date
// texts are made before the transaction starts, so bad input writes nothing.
QList<Event> store_events(Session& session, QList<Event> events)
{
    if (events.isEmpty())
        return events;
    QStringList date_texts;
    date_texts.reserve(events.size());
    for (const Event& event : events)
        date_texts.append(datetime_to_db_text(event.date_time));

    Transaction transaction(session);
    Statement insert(session, INSERT_EVENT_SQL);
    for (int i = 0; i < events.size(); ++i) {
        Event& event = events[i];
        bind_event(insert, event, date_texts[i]);
        insert.step();
        insert.reset();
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

Event read_event_row(const Statement& row)
{
    Event event;
    event.id = row.column_int64(0);
    event.number = row.column_int64(1);
    if (!row.is_null(2)) {
        const QString text = row.column_text(2);
        event.date_time = datetime_from_db_text(text);
        if (!event.date_time.isValid())
            throw DatabaseError("event " + std::to_string(event.id) +
                                " has an unreadable date_time \"" + text.toStdString() + "\"");
    }
    event.mzo = row.column_int64(3);
    event.pvn = row.column_int64(4);
    event.au = row.column_int64(5);
    event.channel = row.column_int64(6);
    event.event_code = row.column_int64(7);
    event.addit_param = row.column_int64(8);
    event.description = row.column_text(9);
    return event;
}

void bind_event(Statement& insert, const Event& event, const QString& date_text)
{
    insert.bind(1, event.number);
    insert.bind(2, date_text);
    insert.bind(3, event.mzo);
    insert.bind(4, event.pvn);
    insert.bind(5, event.au);
    insert.bind(6, event.channel);
    insert.bind(7, event.event_code);
    insert.bind(8, event.addit_param);
    insert.bind(9, event.description);
}

QList<Event> save_events_to_db(Session& session, const CodesDictionary& codes,
                               const QList<DecodedEvent>& events_param)
{
    QList<Event> events;
    events.reserve(events_param.size());
    for (const DecodedEvent& decoded : events_param) {
        const auto entry = codes.constFind(decoded.event_code);
        if (entry == codes.constEnd())
            throw MissingEventCodeError(decoded.event_code);
        events.append(make_event(decoded, entry->first));
    }
    return store_events(session, events);
}

QList<Event> insert_events(Session& session, const QList<Event>& events)
{
    return store_events(session, events);
}

void clear_events_db(Session& session)
{
    // Outside a transaction the single statement commits by itself.
    exec_sql(session, "DELETE FROM event");
}

qint64 count_events(Session& session)
{
    Statement query(session, "SELECT count(*) FROM event");
    query.step();
    return query.column_int64(0);
}

QList<Event> get_all_events(Session& session)
{
    Statement query(session, SELECT_EVENTS_SQL "ORDER BY id");
    return read_events(query);
}

QList<QPair<qint64, QString>> get_distinct_codes(Session& session)
{
    Statement query(session, "SELECT DISTINCT event_code, description FROM event");
    QList<QPair<qint64, QString>> codes;
    while (query.step())
        codes.append({query.column_int64(0), query.column_text(1)});
    return codes;
}

QList<Event> get_filtered_events(Session& session, const EventFilter& filter)
{
    // One constant text for every combination: an absent condition is bound
    // as NULL and then holds for every row.
    Statement query(session,
                    SELECT_EVENTS_SQL
                    "WHERE (?1 IS NULL OR date_time >= ?1) AND (?2 IS NULL OR date_time <= ?2) "
                    "AND (?3 IS NULL OR mzo = ?3) AND (?4 IS NULL OR pvn = ?4) "
                    "AND (?5 IS NULL OR au = ?5) AND (?6 IS NULL OR channel = ?6) "
                    "AND (?7 IS NULL OR event_code = ?7) AND (?8 IS NULL OR addit_param = ?8) "
                    "ORDER BY id");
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
