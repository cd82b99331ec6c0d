#pragma once
// The progress dialog's estimate of the time a unit's reading still needs.
#include "app/reading_result.h"

#include <QString>

// "HH:mm:ss" of the remaining time rounded down to whole seconds; empty text
// for a negative time or one of 24 hours or more, which the label does not show.
QString remaining_time_text(double seconds);
