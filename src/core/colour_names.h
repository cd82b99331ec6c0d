#pragma once
// A message file's colour name as an RGB value, the way the window's table
// reads it (QColor's names), without Qt Gui: the workbook export and
// mzo-read colour rows without a display library.
#include "core/events_codes.h"

#include <QString>

#include <optional>

// 0xRRGGBB of `name`: one of the 147 SVG colour names (any case, blanks
// ignored), "#rgb", "#rrggbb" or "#aarrggbb" (alpha dropped). Nothing for an
// empty or unknown name, and for "transparent" (the table then paints no
// colour either).
std::optional<quint32> colour_rgb(const QString& name);

// The row colour of events of `event_code` as the window's table paints it:
// the code's colour in `codes`, lower case; a code the dictionary lacks takes
// the colour of code 148 («Информационное сообщение МЗО»); empty when neither is there.
QString row_colour_name(const CodesDictionary& codes, qint64 event_code);
