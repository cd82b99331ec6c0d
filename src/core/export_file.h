#pragma once
// The export file as a whole, streamed over a device line by line, so that a
// file of a million events never sits in memory: UTF-8 without a byte-order
// mark, the header first, CR LF after every line (the last one included).
#include "core/export_format.h"
#include "core/models.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

class QIODevice;

// The file cannot be written or read, is not UTF-8, or a line of it is bad;
// what() says so in words fit for the log (line number and field included).
class ExportFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the header at construction, then one line per event. Lines are
// collected in a buffer; call finish() after the last event.
class ExportFileWriter {
public:
    explicit ExportFileWriter(QIODevice& device);

    void write(const Event& event);
    // Hands the buffered lines to the device.
    void finish();

private:
    void write_line(const QString& line);
    void flush_buffer();

    QIODevice& device_;
    QByteArray buffer_;
};

// Reads the data lines of an export file. Lines end in LF, CR LF or CR; a line
// end at the very end of the file starts no further line, and a last line
// without one still counts. Every line must be valid UTF-8. The first line
// (a byte-order mark with it) is the header: one of another layout (other
// titles, see is_export_header) is refused, since its fields would be read in
// the wrong places; any other first line is dropped unexamined.
class ExportFileReader {
public:
    // `block_size`: bytes taken from the device at a time.
    explicit ExportFileReader(QIODevice& device, int block_size = 256 * 1024);

    // The next data line's event; nothing at the end of the file.
    // Throws ExportFileError naming the line number (and field).
    std::optional<DecodedEvent> next();

    // Number of the line last read, counting the header as line 1.
    qint64 line_number() const { return line_number_; }

    // Prefixes `reason` with the current line's number, for failures found
    // by the caller (an unknown event code).
    [[noreturn]] void fail_on_line(const QString& reason) const;

private:
    // The next line's bytes without its line end, inside the buffer (valid
    // until the next call); false at the end of the file.
    bool read_raw_line(const char*& data, int& size);
    void refill();
    void check_utf8(const char* data, int size) const;
    void check_header(const char* data, int size) const;

    QIODevice& device_;
    const int block_size_;
    QByteArray buffer_;
    int position_ = 0;
    bool at_end_ = false;
    qint64 line_number_ = 0;
};
