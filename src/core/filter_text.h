#pragma once
// Reading the numbers the user types into the filter fields. Pure functions
// of the text (Qt Core only), so that any typed text can be tried on them.
// A typed field is read with read_whole_number over the stored columns'
// 64-bit range.
#include "core/whole_number.h"

#include <QString>
#include <QStringView>

// The code of an event-code list entry "{code} - {description}": the text up
// to its first space, read as a whole number.
WholeNumberText read_event_code_entry(QStringView entry);
