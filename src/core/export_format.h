#pragma once
// The line format of the export file: tab-separated fields, no quoting.
// Pure text functions; reading and writing files is the caller's business
// (core/export_file.h streams whole files).
#include "core/event_columns.h"
#include "core/models.h"

#include <QString>

#include <optional>
#include <stdexcept>

// The header line: the columns' titles (EVENT_COLUMNS), the date and time's
// followed by "Дата" and "Время".
QString make_export_header();
inline const QString EXPORT_HEADER = make_export_header();

// The field of a line where column `column` of EVENT_COLUMNS starts: the date
// and time takes three fields, every other column one.
constexpr int export_field_of(int column)
{
    int field = 0;
    for (int before = 0; before < column; ++before)
        field += EVENT_COLUMNS[before].kind == ColumnKind::DateTime ? 3 : 1;
    return field;
}

// The column title of field `index` (0 to 10) of a line.
QString export_field_title(int index);

// Whether a file's first line (without its line end, a byte-order mark
// removed) is a header of the export format: its first title is this
// header's first. Such a header of other titles is a layout this version
// cannot read; any other first line is skipped unexamined, as ever.
bool is_export_header(const QString& first_line);

// The eleven fields of one event, without a line end: numbers in decimal
// without grouping, the date and time as "yyyy.MM.dd HH:mm:ss", its date and
// its time, the description unchanged. Digits are always ASCII (C locale).
QString format_export_line(const Event& event);

// A data line that cannot be read; what() says which field and why.
class ExportLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads one data line: whitespace at both ends is removed, the line is split
// at tabs and needs at least ten fields; fields 0 and 4..9 are whole numbers
// (optional sign, ASCII digits, whitespace around them ignored) that fit a
// 64-bit signed integer, field 1 a date and time "yyyy.MM.dd HH:mm:ss" (one to
// four year digits, one or two for the others). Fields 2, 3 and 10 onward are
// not examined. Throws ExportLineError.
DecodedEvent parse_export_line(const QString& line);

// The same for a line given as its bytes, valid UTF-8, without decoding it,
// when the line is plain: nothing to trim at either end, fields 0, 1 and 4..9
// in ASCII, and the line good. Otherwise nothing: parse_export_line on the
// decoded line then decides (and words the refusal). Never an event that
// parse_export_line would refuse or read otherwise.
std::optional<DecodedEvent> read_plain_export_line(const char* data, int size);
