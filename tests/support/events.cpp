/*
 * Reduces event lists to plain lists of one field, order and duplicates kept, so that tests can
 * compare them directly, and builds times from bare numbers.
 */
#include "support/events.h"

QDateTime at(int year, int month, int day, int hour, int minute, int second)
{
    return make_naive_datetime(QDate(year, month, day), QTime(hour, minute, second));
}

QList<qint64> numbers_of(const QList<Event>& events)
{
    QList<qint64> numbers;
    for (const Event& e : events)
        numbers.append(e.number);
    return numbers;
}

QList<qint64> ids_of(const QList<Event>& events)
{
    QList<qint64> ids;
    for (const Event& e : events)
        ids.append(e.id);
    return ids;
}
