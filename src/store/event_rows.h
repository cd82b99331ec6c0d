#pragma once
// Internal to the store: the SQL of one event row and its reading and
// binding, shared by the packet store, the listings and the import.
#include "core/models.h"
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

// Binds the nine values of INSERT_EVENT_SQL; `date_text` is the storage form
// of the event's date_time.
void bind_event(Statement& insert, const Event& event, const QString& date_text);
