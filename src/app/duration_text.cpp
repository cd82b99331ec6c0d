/*
 * Turns a duration, negatives raised to 0, into decimal seconds or into zero-padded clock fields
 * divided out of its whole seconds.
 */
#include "app/duration_text.h"

#include <QLocale>

#include <algorithm>

namespace {

constexpr qint64 SECONDS_PER_DAY = 24 * 3600;

QString two_digits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString clock_text(qint64 seconds)
{
    // The hours take no remainder, so 90001 seconds give 25:00:01; two digits is only a minimum
    // width.
    return two_digits(seconds / 3600) + QLatin1Char(':') + two_digits(seconds % 3600 / 60) + QLatin1Char(':') +
           two_digits(seconds % 60);
}

}  // namespace

QString duration_text(std::chrono::milliseconds duration, DurationForm form)
{
    const qint64 milliseconds = std::max<qint64>(duration.count(), 0);
    const qint64 seconds = milliseconds / 1000;
    switch (form) {
    case DurationForm::clock:
        break;
    case DurationForm::days_and_clock:
        // 93784 seconds are one day and 7384 left over: 1:02:03:04.
        if (seconds >= SECONDS_PER_DAY)
            return QString::number(seconds / SECONDS_PER_DAY) + QLatin1Char(':') +
                   clock_text(seconds % SECONDS_PER_DAY);
        break;
    case DurationForm::seconds:
        // Starts from the milliseconds, as the whole seconds have lost the fraction; 59960 rounds
        // to 60.0.
        return QLocale::c().toString(double(milliseconds) / 1000.0, 'f', 1);
    }
    return clock_text(seconds);
}
