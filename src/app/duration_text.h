#pragma once
// Durations as the program shows them: the reading's times, the status bar's
// running time, the scan's seconds. One formatter, so that they read alike.
#include <QString>

#include <chrono>

enum class DurationForm {
    clock,           // "HH:mm:ss"; the hours go on past 23 ("25:00:01")
    days_and_clock,  // "HH:mm:ss" below one day; from one day on the whole
                     // days, a colon and "HH:mm:ss" ("1:02:03:04")
    seconds,         // seconds with one decimal, C locale ("7.5")
};

// The clock forms drop the part below a second. A negative duration reads as
// 0; nothing wraps.
QString duration_text(std::chrono::milliseconds duration, DurationForm form = DurationForm::clock);
