#pragma once
// Text that a spreadsheet program saves, read as rows of cells: «Текст
// Юникод» (UTF-16 with a byte-order mark), Windows-1251 (a first line that is
// not UTF-8) or UTF-8; cells separated by tabs, semicolons or commas (the
// header line's decides), a cell in double quotes as CSV writes it. Streamed
// a block at a time, like the export's own reader.
#include "core/sheet_rows.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;
class QTextDecoder;

// Which reader a file to import goes to, told from its first bytes.
enum class ImportFormat {
    ExportText,       // the export's own format (or text without a "№" header): ExportFileReader
    SpreadsheetText,  // DelimitedTextReader
    Workbook,         // a zip file: the workbook reader
};
// `head`: the file's first bytes; `whole_file`: nothing follows them.
ImportFormat import_format_of(const QByteArray& head, bool whole_file);

class DelimitedTextReader {
public:
    explicit DelimitedTextReader(QIODevice& device, int block_size = 256 * 1024);
    ~DelimitedTextReader();

    // The next line's cells (empty cells as SheetCell::Kind::Empty, every
    // other one as text); false at the end of the file. Throws
    // ExportFileError (a read error, or a UTF-8 file with a line that is not).
    bool next(SheetRow& row);
    // Number of the line last read, counting the first as 1.
    qint64 line_number() const { return line_number_; }

private:
    bool next_line(QString& line);
    bool refill();
    void split(const QString& line, SheetRow& row) const;

    QIODevice& device_;
    const int block_size_;
    enum class Encoding { Utf8, Windows1251, Utf16 } encoding_ = Encoding::Utf8;
    std::unique_ptr<QTextDecoder> decoder_;  // UTF-16
    QByteArray bytes_;                       // UTF-8 and Windows-1251: undecoded lines
    QString text_;                           // UTF-16: decoded lines
    int position_ = 0;
    bool at_end_ = false;
    QChar separator_ = QLatin1Char('\t');
    qint64 line_number_ = 0;
};
