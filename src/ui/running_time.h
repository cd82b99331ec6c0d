#pragma once
// The status bar's running-time clock text.
#include <QString>

// "HH:mm:ss" below one day; from one day on the whole days, a colon and
// "HH:mm:ss" ("1:02:03:04"). Never wraps.
QString running_time_text(qint64 seconds);
