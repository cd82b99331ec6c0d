/*
 * Compares and assembles event records, taking the list of number fields from EVENT_COLUMNS so
 * that it isn't repeated here.
 */
#include "core/models.h"

#include "core/event_columns.h"

// A field added to Event changes its size and stops the build until operator== is looked at again.
static_assert(sizeof(Event) == sizeof(DecodedEvent) + sizeof(qint64) + sizeof(QString),
              "a field of Event that its comparison leaves out");

QDateTime make_naive_datetime(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

bool operator==(const DecodedEvent& a, const DecodedEvent& b)
{
    for (const EventColumn& column : EVENT_COLUMNS) {
        // `number` is a member pointer, null for a column that isn't a whole number; the date-time
        // is compared after the loop.
        if (column.number && a.*column.number != b.*column.number)
            return false;
    }
    return a.date_time == b.date_time;
}

bool operator!=(const DecodedEvent& a, const DecodedEvent& b)
{
    return !(a == b);
}

bool operator==(const Event& a, const Event& b)
{
    return static_cast<const DecodedEvent&>(a) == static_cast<const DecodedEvent&>(b) && a.id == b.id &&
           a.description == b.description;
}

bool operator!=(const Event& a, const Event& b)
{
    return !(a == b);
}

Event make_event(const DecodedEvent& decoded, const QString& description)
{
    Event event;
    // Assigns the base part alone, so `id` keeps its 0.
    static_cast<DecodedEvent&>(event) = decoded;
    event.description = description;
    return event;
}
