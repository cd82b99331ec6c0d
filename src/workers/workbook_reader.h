#pragma once
// The rows of a workbook (.xlsx) to import: the program's own and one that a
// spreadsheet program saved. Its zip is read with minizip and each part's XML
// streamed through QXmlStreamReader, so a sheet of a million rows never sits
// in memory; only the shared strings (each distinct text once) do.
//
// The sheets read: the one named «События» with the program's continuation
// sheets «События (2)», «События (3)» … after it, else the first sheet.
// A hostile or damaged file (missing parts, broken XML, sizes beyond
// reason) ends in ExportFileError, never in a crash or unbounded memory.
#include "core/sheet_rows.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class WorkbookReader {
public:
    // Opens the file and reads its sheet list and shared strings. Throws
    // ExportFileError.
    explicit WorkbookReader(const QString& path);
    ~WorkbookReader();

    // The next row that holds a cell, in sheet and row order (rows a sheet
    // leaves out are not given). False after the last sheet's last row.
    // Throws ExportFileError naming the place.
    bool next(SheetRow& row);
    // Whether the row last given is the first of its sheet (its header).
    bool first_of_sheet() const { return first_of_sheet_; }
    // "лист «События», строка 5" for the row last given.
    QString place() const;
    // The workbook counts days from 1904 (old Mac workbooks).
    bool date1904() const { return date1904_; }

    // Fails with the place of the row last given before `reason`.
    [[noreturn]] void fail_on_row(const QString& reason) const;

    class Part;

private:
    void read_workbook();
    void read_shared_strings(const QString& part);
    bool open_next_sheet();
    bool read_row(SheetRow& row);
    void read_cell(SheetRow& row);

    struct Zip;
    std::unique_ptr<Zip> zip_;
    QString path_;
    bool date1904_ = false;
    std::vector<QString> shared_strings_;
    QStringList sheet_names_;  // to read, in order
    QStringList sheet_parts_;
    int sheet_ = -1;
    std::unique_ptr<Part> part_;  // the sheet being read
    qint64 row_number_ = 0;
    bool first_of_sheet_ = false;
    QString value_;  // the cell being read's value, its memory kept
};
