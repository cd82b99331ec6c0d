/*
 * Reads the number before an entry's first space, or the whole entry.
 */
#include "core/filter_text.h"

WholeNumberText read_event_code_entry(QStringView entry)
{
    const qsizetype space = entry.indexOf(QLatin1Char(' '));
    return read_whole_number(space < 0 ? entry : entry.left(space));
}
