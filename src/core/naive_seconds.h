#pragma once
// A naive date-time (no time zone) as one whole number: seconds from the
// start of Julian day 0. Compact, ordered as the moments are, and the same
// on every machine whatever its time zone or DST rules.
#include <QDateTime>
#include <QString>

// The date and the time of day of `date_time`; its time spec plays no part.
qint64 naive_seconds(const QDateTime& date_time);
// The naive date-time (Qt::UTC time spec) of `seconds`.
QDateTime naive_date_time(qint64 seconds);
// "%Y.%m.%d %H:%M:%S", always with ASCII digits (as the table shows it).
QString naive_seconds_text(qint64 seconds);
