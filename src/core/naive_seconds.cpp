/*
 * Packs a date-time as Julian day times 86400 plus the second of the day; dividing by 86400 gives
 * the day back, the remainder the time.
 */
#include "core/naive_seconds.h"

#include <QDate>
#include <QTime>

namespace {

constexpr qint64 SECONDS_PER_DAY = 86400;

}  // namespace

qint64 naive_seconds(const QDateTime& date_time)
{
    // Milliseconds are cut off, not rounded.
    return date_time.date().toJulianDay() * SECONDS_PER_DAY + date_time.time().msecsSinceStartOfDay() / 1000;
}

QDateTime naive_date_time(qint64 seconds)
{
    return QDateTime(QDate::fromJulianDay(seconds / SECONDS_PER_DAY),
                     QTime(0, 0).addSecs(int(seconds % SECONDS_PER_DAY)), Qt::UTC);
}

QString naive_seconds_text(qint64 seconds)
{
    const QDate date = QDate::fromJulianDay(seconds / SECONDS_PER_DAY);
    const int second_of_day = int(seconds % SECONDS_PER_DAY);
    // Second 3661 of a day gives 3661 / 3600 = 1, 61 % 60 = 1 and 3661 % 60 = 1: "01:01:01".
    return QString::asprintf("%04d.%02d.%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                             second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60);
}
