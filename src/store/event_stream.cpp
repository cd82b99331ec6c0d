/*
 * Reads the event table out in pages and refills it inside one transaction. The listing holds one
 * page of events at a time and resumes each query from the last id it read. The replacement
 * empties the table when constructed, reruns one prepared insert for each added event, and ends
 * with a commit or a rollback.
 */
#include "store/event_stream.h"

#include "store/crud.h"
#include "store/event_rows.h"

#include <QVector>

#include <limits>

namespace {

constexpr int PAGE_SIZE = 1000;

}  // namespace

void for_each_event(Session& session, const std::function<bool(const Event&)>& visit, qint64 after_id)
{
    Statement page(session, select_events_sql("WHERE id > ?1 ORDER BY id LIMIT ?2").c_str());
    QVector<Event> events;
    events.reserve(PAGE_SIZE);
    qint64 last_id = after_id;
    for (;;) {
        events.clear();
        page.bind(1, last_id);
        page.bind(2, qint64(PAGE_SIZE));
        while (page.step())
            events.append(read_event_row(page));
        page.reset();  // ends the read, and with it the lock
        if (events.isEmpty())
            return;
        last_id = events.last().id;
        for (const Event& event : events) {
            if (!visit(event))
                return;
        }
        // A short page means no more rows were there when it was read: 2500 events give pages of
        // 1000, 1000 and 500, and the third ends the loop without another query.
        if (events.size() < PAGE_SIZE)
            return;
    }
}

EventsReplacement::EventsReplacement(Session& session) : session_(session)
{
    transaction_ = std::make_unique<Transaction>(session_);
    // The table's key is its row id: once empty, numbering starts at 1.
    exec_sql(session_, "DELETE FROM event");
    insert_ = std::make_unique<Statement>(session_, insert_event_sql());
}

EventsReplacement::~EventsReplacement()
{
    insert_.reset();
    transaction_.reset();  // rolls back unless committed
}

void EventsReplacement::add(const Event& event)
{
    description_ = event.description.toUtf8();
    store(event, description_);
}

void EventsReplacement::add(const DecodedEvent& event, const QByteArray& description)
{
    store(event, description);
}

template <typename AnyEvent>
void EventsReplacement::store(const AnyEvent& event, const QByteArray& description)
{
    Statement& insert = *insert_;
    date_text_ = datetime_to_db_bytes(event.date_time);
    bind_event(insert, event, date_text_, description);
    try {
        insert.step();
    } catch (...) {
        // Clears the bindings too, so that the statement no longer points at the caller's bytes
        // once the exception leaves.
        insert.reset();
        throw;
    }
    // Every parameter is bound anew before the next step.
    insert.reset_keeping_bindings();
}

void EventsReplacement::commit()
{
    // The insert is gone after this, so no add() may follow, even when the commit throws.
    insert_.reset();
    transaction_->commit();
}
