/*
 * Range check and rounding in front of duration_text.
 */
#include "app/remaining_time.h"

#include "app/duration_text.h"

#include <cmath>

namespace {
constexpr double SECONDS_PER_DAY = 24 * 3600;
}  // namespace

QString remaining_time_text(double seconds)
{
    // Written as a negation so that NaN also gives the empty text.
    if (!(seconds >= 0 && seconds < SECONDS_PER_DAY))
        return QString();
    return duration_text(std::chrono::seconds(static_cast<qint64>(std::floor(seconds))));
}
