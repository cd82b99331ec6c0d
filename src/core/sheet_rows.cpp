/*
 * Reads spreadsheet rows as events in two steps. layout_of_header matches a header row against the
 * two known layouts; read_sheet_row then takes each column's cell from the place the layout gives
 * and converts it by the column's kind. A cell that can't be read ends in fail, whose
 * ExportLineError carries the cell's name. No state is kept between rows, so the layout, the
 * naming and the date system are passed in with each one.
 */
#include "core/sheet_rows.h"

#include "core/export_format.h"
#include "core/whole_number.h"

#include <cmath>
#include <limits>

namespace {

[[noreturn]] void fail(const QString& text)
{
    throw ExportLineError(text.toStdString());
}

// Places the columns one after another; with `split_date_time` the date-time takes three cells, so
// if it starts at cell 1 the next column starts at cell 4.
SheetLayout layout_of(const QStringList& titles, bool split_date_time)
{
    SheetLayout layout;
    layout.titles = titles;
    int cell = 0;
    for (int column = 0; column < EVENT_COLUMN_COUNT; ++column) {
        layout.cell_of[column] = cell;
        cell += split_date_time && EVENT_COLUMNS[column].kind == ColumnKind::DateTime ? 3 : 1;
    }
    // The description is the last column, so its own index equals the number of cells in front of
    // it: 10 in the export's layout, 8 in the table's.
    layout.needed_cells = layout.cell_of[EVENT_COLUMN_COUNT - 1];
    return layout;
}

QString trimmed_title(const SheetCell& cell)
{
    QString title = cell.kind == SheetCell::Kind::Text ? cell.text.trimmed() : QString();
    // trimmed() doesn't count U+FEFF as white space, so the mark is cut by hand, and the title is
    // trimmed again for spaces that stood behind it.
    if (title.startsWith(QChar(0xFEFF)))
        title = title.mid(1).trimmed();
    return title;
}

// One to `max_digits` ASCII digits.
bool read_digits(const QChar*& p, const QChar* end, int max_digits, int& value)
{
    int count = 0;
    value = 0;
    // Stops after `max_digits` even if more digits follow; the surplus digit then fails the
    // caller's next read_char or end check. The limit also keeps `value` far from overflow.
    while (p < end && count < max_digits && p->unicode() >= u'0' && p->unicode() <= u'9') {
        value = value * 10 + (p->unicode() - u'0');
        ++p;
        ++count;
    }
    return count > 0;
}

bool read_char(const QChar*& p, const QChar* end, char16_t expected)
{
    if (p == end || p->unicode() != expected)
        return false;
    ++p;
    return true;
}

qint64 whole_number(const SheetCell& cell, int index, const SheetLayout& layout, CellNaming naming)
{
    // Doubles hold every whole number up to 2^53 exactly: beyond, a number
    // cell may already have lost digits.
    constexpr double EXACT = 9007199254740992.0;
    if (cell.kind == SheetCell::Kind::Number) {
        // NaN is refused because it differs from itself, infinity because it exceeds EXACT, so the
        // cast below sees whole numbers within 2^53 only.
        if (std::trunc(cell.number) != cell.number || std::fabs(cell.number) > EXACT)
            fail(QStringLiteral("%1 не является целым числом: %2")
                     .arg(cell_name(index, layout, naming))
                     .arg(cell.number, 0, 'g', 17));
        return qint64(cell.number);
    }
    // An Empty cell gets here too, and without text it is refused as not a number.
    const WholeNumberText number = read_whole_number(cell.text);
    if (number.status == WholeNumberText::Status::NotANumber)
        fail(QStringLiteral("%1 не является целым числом: «%2»").arg(cell_name(index, layout, naming), cell.text));
    if (number.status == WholeNumberText::Status::OutOfRange)
        fail(QStringLiteral("%1: число «%2» вне допустимого диапазона от %3 до %4")
                 .arg(cell_name(index, layout, naming), cell.text)
                 .arg(std::numeric_limits<qint64>::min())
                 .arg(std::numeric_limits<qint64>::max()));
    return number.value;
}

QDateTime date_time(const SheetCell& cell, int index, const SheetLayout& layout, CellNaming naming,
                    bool date1904)
{
    if (cell.kind == SheetCell::Kind::Number) {
        const QDateTime result = serial_date_time(cell.number, date1904);
        if (!result.isValid())
            fail(QStringLiteral("%1: число %2 не является датой")
                     .arg(cell_name(index, layout, naming))
                     .arg(cell.number, 0, 'g', 17));
        return result;
    }
    const QDateTime result = sheet_date_time(QStringView(cell.text).trimmed());
    if (!result.isValid())
        fail(QStringLiteral("%1 не является датой и временем в форме ДД.ММ.ГГГГ чч:мм:сс или ГГГГ.ММ.ДД "
                            "чч:мм:сс: «%2»")
                 .arg(cell_name(index, layout, naming), cell.text));
    return result;
}

}  // namespace

SheetLayout export_layout()
{
    // EXPORT_HEADER names the date-time, the date and the time apart, hence the split that keeps
    // titles and cells in step.
    return layout_of(EXPORT_HEADER.split(QLatin1Char('\t')), true);
}

SheetLayout table_layout()
{
    QStringList titles;
    for (const EventColumn& column : EVENT_COLUMNS)
        titles << QString::fromUtf8(column.title);
    return layout_of(titles, false);
}

std::optional<SheetLayout> layout_of_header(const SheetRow& row)
{
    // The first title alone decides whether the row is a header; from here on a mismatch is an
    // error, no longer "not a header".
    if (row.empty() || trimmed_title(row.front()) != QString::fromUtf8(EVENT_COLUMNS[0].title))
        return std::nullopt;
    QStringList titles;
    for (const SheetCell& cell : row)
        titles << trimmed_title(cell);
    // Spreadsheets may pad a row with empty cells, which would spoil the comparison of whole lists
    // below.
    while (!titles.isEmpty() && titles.back().isEmpty())
        titles.removeLast();
    for (const SheetLayout& layout : {export_layout(), table_layout()}) {
        if (titles == layout.titles)
            return layout;
    }
    // fail never returns, so the function needs no return value here.
    fail(QStringLiteral("в заголовке другие поля (%1), эта версия программы читает файлы с полями (%2) или (%3)")
             .arg(titles.join(QStringLiteral(", ")), export_layout().titles.join(QStringLiteral(", ")),
                  table_layout().titles.join(QStringLiteral(", "))));
}

bool is_blank(const SheetRow& row)
{
    for (const SheetCell& cell : row) {
        // A number cell counts as content even when it holds 0.
        if (cell.kind == SheetCell::Kind::Number || !cell.text.trimmed().isEmpty())
            return false;
    }
    return true;
}

QString column_letters(int index)
{
    QString letters;
    // Letters count from 1 with no zero digit, hence the "- 1" in both places. Index 26: rest 27
    // gives 26 % 26 = 0, "A", then rest 26 / 26 = 1 gives another "A": "AA".
    for (int rest = index + 1; rest > 0; rest = (rest - 1) / 26)
        letters.prepend(QChar(u'A' + (rest - 1) % 26));
    return letters;
}

QDateTime sheet_date_time(QStringView text)
{
    const QChar* p = text.begin();
    const QChar* end = text.end();
    int first = 0, month = 0, last = 0, hour = 0, minute = 0, second = 0;
    const QChar* start = p;
    if (!read_digits(p, end, 4, first) || !read_char(p, end, u'.'))
        return {};
    // The distance includes the dot: "31." is 3 long and a day, "2024." is 5 long and a year.
    // Three digits already count as a year.
    const bool year_first = p - start > 3;
    if (!read_digits(p, end, 2, month) || !read_char(p, end, u'.') ||
        !read_digits(p, end, year_first ? 2 : 4, last) || !read_char(p, end, u' ') ||
        !read_digits(p, end, 2, hour) || !read_char(p, end, u':') || !read_digits(p, end, 2, minute))
        return {};
    // Seconds are the export's always; a spreadsheet's day-first form may leave them out.
    if (p != end || year_first) {
        if (!read_char(p, end, u':') || !read_digits(p, end, 2, second) || p != end)
            return {};
    }
    const QDate date = year_first ? QDate(first, month, last) : QDate(last, month, first);
    // The digits were checked for their count only; a month 13 or an hour 25 makes the date or
    // time invalid, and so the result.
    return make_naive_datetime(date, QTime(hour, minute, second));
}

QDateTime serial_date_time(double serial, bool date1904)
{
    // Day 1 is 1900-01-01 and counts a 29 February 1900 that never was, so
    // from March 1900 on day 0 lies at 1899-12-30; the 1904 system counts
    // from 1904-01-01 plainly.
    const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // Serial 61 is 1900-03-01, the first day after the fictitious one. The test also keeps NaN and
    // huge values away from llround.
    if (!std::isfinite(serial) || serial < (date1904 ? 0 : 61) || serial > 2958466)
        return {};
    // Rounding the whole before splitting it lets a time just short of midnight carry into the
    // next day. Serial 61.5 gives 5313600 seconds: day 61 and 43200 seconds, 1900-03-01 12:00:00.
    const qint64 seconds = std::llround(serial * 86400.0);
    const QDate date = epoch.addDays(seconds / 86400);
    // Still needed after the range test: the upper bound itself, or rounding up, reaches the year
    // 10000, and the 1904 epoch lies about four years later.
    if (date.year() > 9999)
        return {};
    return make_naive_datetime(date, QTime(0, 0).addSecs(int(seconds % 86400)));
}

DecodedEvent read_sheet_row(const SheetRow& row, const SheetLayout& layout, CellNaming naming, bool date1904)
{
    int filled = int(row.size());
    // Only cells of kind Empty are dropped from the end; a text cell counts as filled even if
    // blank.
    while (filled > 0 && row[size_t(filled - 1)].kind == SheetCell::Kind::Empty)
        --filled;
    // Every cell read below lies before the description, so this check also keeps the indexing of
    // `row` in bounds. Extra cells are ignored.
    if (filled < layout.needed_cells)
        fail(QStringLiteral("в строке мало %1 (%2, нужно не менее %3)")
                 .arg(naming == CellNaming::Fields ? QStringLiteral("полей") : QStringLiteral("ячеек"))
                 .arg(filled)
                 .arg(layout.needed_cells));
    DecodedEvent event;
    for (int column = 0; column < EVENT_COLUMN_COUNT; ++column) {
        const int index = layout.cell_of[column];
        switch (EVENT_COLUMNS[column].kind) {
        case ColumnKind::WholeNumber:
            event.*EVENT_COLUMNS[column].number = whole_number(row[size_t(index)], index, layout, naming);
            break;
        case ColumnKind::DateTime: event.date_time = date_time(row[size_t(index)], index, layout, naming, date1904); break;
        // DecodedEvent has no description to fill.
        case ColumnKind::Description: break;
        }
    }
    return event;
}

QString cell_name(int index, const SheetLayout& layout, CellNaming naming)
{
    // value() gives an empty title for a cell beyond the header instead of failing.
    const QString title = layout.titles.value(index);
    if (naming == CellNaming::Columns)
        return QStringLiteral("столбец %1 («%2»)").arg(column_letters(index), title);
    return QStringLiteral("поле %1 («%2»)").arg(index).arg(title);
}
