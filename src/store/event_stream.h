#pragma once
// The event table in bulk, for the export file: a listing that never holds
// every event in memory, and the replacement of all stored events by an
// import inside one transaction.
#include "core/models.h"
#include "store/crud.h"
#include "store/session.h"

#include <QByteArray>

#include <functional>
#include <limits>
#include <memory>

class Statement;
class Transaction;

// Calls `visit` for every stored event in storage order (ascending id). Rows
// are read a page at a time; the read lock is let go between pages and
// `visit` runs outside it, so a slow visitor (a file write, the window taking
// rows) never keeps a writer such as the monitoring worker waiting. Events
// another connection commits meanwhile are visited when their ids come after
// the last page read. `visit` returns false to end the listing early.
// Throws DatabaseError; a throwing `visit` ends the listing too.
// `after_id`: only events whose id is above it (an archive entry of the rows a
// job added).
void for_each_event(Session& session, const std::function<bool(const Event&)>& visit,
                    qint64 after_id = std::numeric_limits<qint64>::min());

// Replaces every stored event within one transaction of `session`. The
// constructor takes the write lock (BEGIN IMMEDIATE, waiting as the session's
// busy setting says) and deletes the earlier events; add() stores one event;
// only commit() makes the change visible. Destroyed uncommitted, it rolls
// back and the earlier events stay as they were. After a commit the ids start
// at 1 in the order of add().
// Readers (the window's count) go on meanwhile: the store keeps a
// write-ahead log, so a writer never blocks them.
class EventsReplacement {
public:
    explicit EventsReplacement(Session& session);
    ~EventsReplacement();
    EventsReplacement(const EventsReplacement&) = delete;
    EventsReplacement& operator=(const EventsReplacement&) = delete;

    // Stores `event` with its description as given; its id is ignored.
    void add(const Event& event);
    // Stores `event` with `description` (UTF-8), which is bound without a
    // copy: it must stay unchanged until the next add() or the commit (the
    // import converts each code's description once).
    void add(const DecodedEvent& event, const QByteArray& description);
    void commit();

private:
    template <typename AnyEvent>
    void store(const AnyEvent& event, const QByteArray& description);

    Session& session_;
    std::unique_ptr<Transaction> transaction_;
    // The bound texts of the latest add(): the insert refers to them.
    DateTimeDbText date_text_;
    QByteArray description_;
    std::unique_ptr<Statement> insert_;  // declared last: finalized first
};
