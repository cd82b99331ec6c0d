/*
 * Estimates the remaining time from the average rate so far: 25 of 100 entries in 50 seconds leave
 * 150 seconds.
 */
#include "ui/remaining_time.h"

#include "ui/dialogs/reading_results.h"

#include <cmath>

namespace {
constexpr double SECONDS_PER_DAY = 24 * 3600;
}  // namespace

double remaining_seconds(qint64 total, qint64 received, qint64 elapsed_seconds)
{
    const double speed = double(received) / double(elapsed_seconds);
    return double(total - received) / speed;
}

QString remaining_time_text(double seconds)
{
    // The negated range also catches NaN, which fails both comparisons.
    if (!(seconds >= 0 && seconds < SECONDS_PER_DAY))
        return QString();
    return duration_text(static_cast<qint64>(std::floor(seconds)));
}
