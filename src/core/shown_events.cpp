/*
 * Renders one event cell by its column's kind, reading whole numbers through the column's member
 * pointer.
 */
#include "core/shown_events.h"

#include "core/event_columns.h"
#include "core/naive_seconds.h"

QString event_cell_text(const Event& event, int column)
{
    const EventColumn& source = EVENT_COLUMNS[column];
    switch (source.kind) {
    case ColumnKind::WholeNumber: return QString::number(event.*source.number);
    case ColumnKind::DateTime:
        // An invalid date-time has no day to count from, so it is tested before conversion.
        return event.date_time.isValid() ? naive_seconds_text(naive_seconds(event.date_time)) : QString();
    case ColumnKind::Description: break;
    }
    return event.description;
}
