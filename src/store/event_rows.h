#pragma once
// Internal to the store: the SQL of one event row and its reading and
// binding, shared by the packet store, the listings and the import.
#include "core/models.h"
#include "store/crud.h"
#include "store/statement.h"

inline constexpr char INSERT_EVENT_SQL[] =
    "INSERT INTO event (number, date_time, mzo, pvn, au, channel, event_code, addit_param, description) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Every listing reads these columns, in this order, in storage order.
#define SELECT_EVENTS_SQL                                                                   \
    "SELECT id, number, date_time, mzo, pvn, au, channel, event_code, addit_param, description " \
    "FROM event "

// The event of a row selected with SELECT_EVENTS_SQL; DatabaseError when its
// date_time cannot be read.
Event read_event_row(const Statement& row);

// Binds the nine values of INSERT_EVENT_SQL from an Event or a DecodedEvent,
// without copying text: `date_text` (the storage form of the event's
// date_time) and `description` (UTF-8) must stay unchanged until the insert is
// reset, bound anew or finalized.
template <typename AnyEvent>
void bind_event(Statement& insert, const AnyEvent& event, const DateTimeDbText& date_text,
                const QByteArray& description)
{
    insert.bind(1, event.number);
    insert.bind_unchanging_text(2, date_text.bytes, date_text.size);
    insert.bind(3, event.mzo);
    insert.bind(4, event.pvn);
    insert.bind(5, event.au);
    insert.bind(6, event.channel);
    insert.bind(7, event.event_code);
    insert.bind(8, event.addit_param);
    insert.bind_unchanging_text(9, description.constData(), description.size());
}
