/*
 * Streams events to and from a device through byte buffers. The writer gathers formatted lines and
 * hands them over once a block is full, so the last lines reach the device only through finish().
 * The reader cuts lines out of a buffer that is refilled on demand, checks their encoding, then
 * parses them. Device failures and bad lines both surface as ExportFileError.
 */
#include "core/export_file.h"

#include "core/text_lines.h"
#include "core/utf8_text.h"

#include <QIODevice>

namespace {

// Bytes handed to the device at a time.
constexpr int BLOCK_SIZE = 256 * 1024;

const QByteArray LINE_END = QByteArrayLiteral("\r\n");

}  // namespace

// ------------------------------------------------------------------ writer

ExportFileWriter::ExportFileWriter(QIODevice& device) : device_(device)
{
    // The flush test comes after the append, so the extra room takes the line that carries the
    // buffer past BLOCK_SIZE.
    buffer_.reserve(BLOCK_SIZE + 4096);
    write_line(EXPORT_HEADER);
}

void ExportFileWriter::write(const Event& event)
{
    write_line(format_export_line(event));
}

void ExportFileWriter::finish()
{
    flush_buffer();
}

void ExportFileWriter::write_line(const QString& line)
{
    buffer_.append(line.toUtf8()).append(LINE_END);
    if (buffer_.size() >= BLOCK_SIZE)
        flush_buffer();
}

void ExportFileWriter::flush_buffer()
{
    if (buffer_.isEmpty())
        return;
    // A short write counts as a failure too.
    if (device_.write(buffer_) != buffer_.size())
        throw ExportFileError(
            QStringLiteral("ошибка записи в файл: %1").arg(device_.errorString()).toStdString());
    buffer_.clear();
}

// ------------------------------------------------------------------ reader

ExportFileReader::ExportFileReader(QIODevice& device, int block_size)
    : device_(device), block_size_(block_size)
{
}

std::optional<DecodedEvent> ExportFileReader::next()
{
    const char* data = nullptr;
    int size = 0;
    // Zero only until the first line is read, so the header is consumed once, by the first call.
    if (line_number_ == 0) {
        if (!read_raw_line(data, size))
            return std::nullopt;
        check_utf8(data, size);
        check_header(data, size);
    }
    if (!read_raw_line(data, size))
        return std::nullopt;
    // Must precede the plain read, which finds the line's last character on the assumption of
    // valid UTF-8.
    check_utf8(data, size);
    // A plain line is read where it lies in the buffer; any other is decoded
    // first, and its text decides and words any refusal.
    if (std::optional<DecodedEvent> plain = read_plain_export_line(data, size))
        return plain;
    try {
        return parse_export_line(decode_utf8(data, size).text);
    } catch (const ExportLineError& error) {
        // The parser knows only the field; the line number is added here.
        fail_on_line(QString::fromUtf8(error.what()));
    }
}

void ExportFileReader::fail_on_line(const QString& reason) const
{
    throw ExportFileError(QStringLiteral("строка %1: %2").arg(line_number_).arg(reason).toStdString());
}

bool ExportFileReader::read_raw_line(const char*& line, int& size)
{
    // A line longer than a block takes several refills, each followed by a new search from the
    // line's start.
    for (;;) {
        const char* begin = buffer_.constData() + position_;
        if (const auto found = find_line_break(begin, buffer_.size() - position_, at_end_)) {
            line = begin;
            size = found->length;
            // For "ab" with CR LF the length is 2, but the position moves by 4.
            position_ += found->next;
            ++line_number_;
            return true;
        }
        if (at_end_)
            return false;
        refill();
    }
}

void ExportFileReader::refill()
{
    // Moves the unfinished line to the front, which invalidates line pointers handed out earlier.
    buffer_.remove(0, position_);
    position_ = 0;
    const int kept = buffer_.size();
    buffer_.resize(kept + block_size_);
    const qint64 read = device_.read(buffer_.data() + kept, block_size_);
    if (read < 0) {
        buffer_.resize(kept);
        throw ExportFileError(
            QStringLiteral("ошибка чтения файла: %1").arg(device_.errorString()).toStdString());
    }
    buffer_.resize(kept + int(read));
    // A short read is not the end; only a read of zero bytes is.
    at_end_ = read == 0;
}

void ExportFileReader::check_header(const char* data, int size) const
{
    QString line = decode_utf8(data, size).text;
    // The mark would otherwise hide the first title from the comparison below.
    if (line.startsWith(QChar(0xFEFF)))
        line.remove(0, 1);
    if (!is_export_header(line) || line.trimmed() == EXPORT_HEADER)
        return;
    const auto titles = [](const QString& header) {
        return header.trimmed().split(QLatin1Char('\t')).join(QStringLiteral(", "));
    };
    fail_on_line(QStringLiteral("в заголовке другие поля (%1), эта версия программы читает файлы с полями (%2)")
                     .arg(titles(line), titles(EXPORT_HEADER)));
}

void ExportFileReader::check_utf8(const char* data, int size) const
{
    if (!is_utf8(data, size))
        fail_on_line(QStringLiteral("текст не в кодировке UTF-8"));
}
