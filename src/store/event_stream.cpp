#include "store/event_stream.h"

#include "store/crud.h"
#include "store/statement.h"

#include <sqlite3.h>

#include <QVector>

#include <limits>
#include <string>

namespace {

constexpr int PAGE_SIZE = 1000;

Event read_row(const Statement& row)
{
    Event event;
    event.id = row.column_int64(0);
    event.number = row.column_int64(1);
    if (!row.is_null(2)) {
        const QString text = row.column_text(2);
        event.date_time = datetime_from_db_text(text);
        if (!event.date_time.isValid())
            throw DatabaseError("event " + std::to_string(event.id) + " has an unreadable date_time \"" +
                                text.toStdString() + "\"");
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

// Outside a transaction; errors are of no consequence to the caller.
void set_cache_spill(Session& session, bool on)
{
    if (session.handle())
        sqlite3_exec(session.handle(), on ? "PRAGMA cache_spill = ON" : "PRAGMA cache_spill = OFF",
                     nullptr, nullptr, nullptr);
}

}  // namespace

void for_each_event(Session& session, const std::function<bool(const Event&)>& visit)
{
    Statement page(session,
                   "SELECT id, number, date_time, mzo, pvn, au, channel, event_code, addit_param, "
                   "description FROM event WHERE id > ?1 ORDER BY id LIMIT ?2");
    QVector<Event> events;
    events.reserve(PAGE_SIZE);
    qint64 last_id = std::numeric_limits<qint64>::min();
    for (;;) {
        events.clear();
        page.bind(1, last_id);
        page.bind(2, qint64(PAGE_SIZE));
        while (page.step())
            events.append(read_row(page));
        page.reset();  // ends the read, and with it the lock
        if (events.isEmpty())
            return;
        last_id = events.last().id;
        for (const Event& event : events) {
            if (!visit(event))
                return;
        }
        if (events.size() < PAGE_SIZE)
            return;
    }
}

EventsReplacement::EventsReplacement(Session& session) : session_(session)
{
    set_cache_spill(session_, false);
    try {
        transaction_ = std::make_unique<Transaction>(session_);
        // The table's key is its row id: once empty, numbering starts at 1.
        exec_sql(session_, "DELETE FROM event");
        insert_ = std::make_unique<Statement>(
            session_,
            "INSERT INTO event (number, date_time, mzo, pvn, au, channel, event_code, addit_param, "
            "description) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    } catch (...) {
        insert_.reset();
        transaction_.reset();
        set_cache_spill(session_, true);
        throw;
    }
}

EventsReplacement::~EventsReplacement()
{
    insert_.reset();
    transaction_.reset();  // rolls back unless committed
    set_cache_spill(session_, true);
}

void EventsReplacement::add(const Event& event)
{
    Statement& insert = *insert_;
    insert.bind(1, event.number);
    insert.bind(2, datetime_to_db_text(event.date_time));
    insert.bind(3, event.mzo);
    insert.bind(4, event.pvn);
    insert.bind(5, event.au);
    insert.bind(6, event.channel);
    insert.bind(7, event.event_code);
    insert.bind(8, event.addit_param);
    insert.bind(9, event.description);
    try {
        insert.step();
    } catch (...) {
        insert.reset();
        throw;
    }
    insert.reset();
}

void EventsReplacement::commit()
{
    insert_.reset();
    transaction_->commit();
}
