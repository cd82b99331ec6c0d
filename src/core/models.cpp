#include "core/models.h"

QDateTime make_naive_datetime(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

Event make_event(const DecodedEvent& decoded, const QString& description)
{
    Event event;
    event.number = decoded.number;
    event.date_time = decoded.date_time;
    event.mzo = decoded.mzo;
    event.pvn = decoded.pvn;
    event.au = decoded.au;
    event.channel = decoded.channel;
    event.event_code = decoded.event_code;
    event.addit_param = decoded.addit_param;
    event.description = description;
    return event;
}
