#pragma once
// The progress dialog's estimate of the time a unit's reading still needs.
#include <QString>

// Seconds still needed at the rate so far: the entries left divided by the
// events received per second. `received` and `elapsed_seconds` must be above
// 0; more received than `total` gives a negative time.
double remaining_seconds(qint64 total, qint64 received, qint64 elapsed_seconds);

// "HH:mm:ss" of the remaining time rounded down to whole seconds; empty text
// for a negative time or one of 24 hours or more, which the label does not show.
QString remaining_time_text(double seconds);
