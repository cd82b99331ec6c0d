#pragma once
// Rows of cells as a spreadsheet program writes them (a workbook's sheet, or
// text it saved: semicolons, another encoding, its own date form) read as
// events. The export's own lines have their faster reader
// (core/export_format.h); this one is lenient where spreadsheets differ:
// the date-time as a date cell or as «ДД.ММ.ГГГГ ЧЧ:ММ[:СС]» text, numbers
// as number cells, empty trailing cells and rows.
#include "core/event_columns.h"
#include "core/models.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct SheetCell {
    enum class Kind { Empty, Text, Number };
    Kind kind = Kind::Empty;
    QString text;       // Text
    double number = 0;  // Number; a date cell is its serial day number
};
using SheetRow = std::vector<SheetCell>;

// How the cells of a row are named in messages: text fields from 0 as the
// export's messages count them, or a sheet's column letters.
enum class CellNaming { Fields, Columns };

// Where a row holds each column of EVENT_COLUMNS.
struct SheetLayout {
    int cell_of[EVENT_COLUMN_COUNT] = {};
    QStringList titles;  // the header's titles, by cell
    // Cells a row needs: every column's before the description (a row may end there).
    int needed_cells = 0;
};

// The export file's eleven fields (the date-time, then its date and its
// time apart), and the table's nine columns (the program's workbook).
SheetLayout export_layout();
SheetLayout table_layout();

// The header row's layout: nothing when the row is no header (its first cell
// is not "№"), and the caller takes the export's layout as for a first line
// dropped unexamined. Throws ExportLineError for a header of other titles.
std::optional<SheetLayout> layout_of_header(const SheetRow& row);

// Whether every cell is empty or blank text (a spreadsheet's trailing rows).
bool is_blank(const SheetRow& row);

// "A" for 0, "AB" for 27.
QString column_letters(int index);

// The date-time of a cell's text: "ГГГГ.ММ.ДД чч:мм:сс" (the export's) or
// "ДД.ММ.ГГГГ чч:мм[:сс]"; invalid for anything else.
QDateTime sheet_date_time(QStringView text);
// The naive date-time of a spreadsheet's serial day number, to the nearest
// second; `date1904`: the workbook counts from 1904 (old Mac workbooks).
// Invalid outside the years 1900..9999.
QDateTime serial_date_time(double serial, bool date1904 = false);

// One data row. Whole-number cells are number cells holding a whole number
// or text as the export's; the date-time cell a date cell or text as
// sheet_date_time reads it. The description is not examined. Throws
// ExportLineError naming the cell and what is wrong with it.
DecodedEvent read_sheet_row(const SheetRow& row, const SheetLayout& layout, CellNaming naming,
                            bool date1904 = false);

// How `naming` names cell `index` of `layout`, e.g. "поле 6 («Код события»)".
QString cell_name(int index, const SheetLayout& layout, CellNaming naming);
