/*
 * Formats a number of seconds as a clock with optional days.
 */
#include "ui/running_time.h"

QString running_time_text(qint64 seconds)
{
    // 93784 gives 1 day and 7384 left, hence "1:02:03:04".
    const qint64 days = seconds / 86400;
    const qint64 rest = seconds % 86400;
    const QString clock = QString::asprintf("%02d:%02d:%02d", int(rest / 3600), int(rest / 60 % 60),
                                            int(rest % 60));
    return days == 0 ? clock : QString::number(days) + QLatin1Char(':') + clock;
}
