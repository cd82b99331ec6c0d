#pragma once
// Internal to the store: the SQL of one event row and its reading and
// binding, shared by the packet store, the listings and the import.
#include "core/event_columns.h"
#include "core/models.h"
#include "store/crud.h"
#include "store/statement.h"

#include <string>

// The columns of the `event` table and the SQL of one row are made from
// EVENT_COLUMNS (core/event_columns.h), in its order, after the row's id.

// The insert of one event: the columns' values bound from 1 in their order.
const char* insert_event_sql();

// The listing of events: id and every column, in this order, followed by
// `rest` (a WHERE and an ORDER BY).
std::string select_events_sql(const char* rest);

// The event of a row selected with select_events_sql; DatabaseError when its
// date_time cannot be read.
Event read_event_row(const Statement& row);

// Binds the values of insert_event_sql, without copying text: `date_text`
// (the storage form of the event's date_time) and `description` (UTF-8) must
// stay unchanged until the insert is reset, bound anew or finalized.
inline void bind_event(Statement& insert, const DecodedEvent& event, const DateTimeDbText& date_text,
                       const QByteArray& description)
{
    for (int column = 0; column < EVENT_COLUMN_COUNT; ++column) {
        const int parameter = column + 1;
        switch (EVENT_COLUMNS[column].kind) {
        case ColumnKind::WholeNumber: insert.bind(parameter, event.*EVENT_COLUMNS[column].number); break;
        case ColumnKind::DateTime: insert.bind_unchanging_text(parameter, date_text.bytes, date_text.size); break;
        case ColumnKind::Description:
            insert.bind_unchanging_text(parameter, description.constData(), description.size());
            break;
        }
    }
}
