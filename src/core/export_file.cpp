#include "core/export_file.h"

#include <QIODevice>
#include <QTextCodec>

#include <algorithm>

namespace {

// Bytes handed to the device at a time.
constexpr int BLOCK_SIZE = 256 * 1024;

const QByteArray LINE_END = QByteArrayLiteral("\r\n");

}  // namespace

// ------------------------------------------------------------------ writer

ExportFileWriter::ExportFileWriter(QIODevice& device) : device_(device)
{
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
    if (line_number_ == 0) {
        if (!read_raw_line(data, size))
            return std::nullopt;
        decode(data, size);  // the header is not examined, but must be UTF-8 too
    }
    if (!read_raw_line(data, size))
        return std::nullopt;
    const QString line = decode(data, size);
    try {
        return parse_export_line(line);
    } catch (const ExportLineError& error) {
        fail_on_line(QString::fromUtf8(error.what()));
    }
}

void ExportFileReader::fail_on_line(const QString& reason) const
{
    throw ExportFileError(QStringLiteral("строка %1: %2").arg(line_number_).arg(reason).toStdString());
}

bool ExportFileReader::read_raw_line(const char*& line, int& size)
{
    for (;;) {
        const char* data = buffer_.constData();
        const char* begin = data + position_;
        const char* end = data + buffer_.size();
        const char* found = std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r'; });
        // A CR that ends the buffer may be the first half of a CR LF.
        const bool complete = found != end && !(*found == '\r' && found + 1 == end && !at_end_);
        if (complete) {
            line = begin;
            size = int(found - begin);
            position_ = int(found - data) + 1;
            if (*found == '\r' && position_ < buffer_.size() && buffer_.at(position_) == '\n')
                ++position_;
            ++line_number_;
            return true;
        }
        if (at_end_) {
            if (begin == end)
                return false;
            line = begin;  // the last line has no line end
            size = int(end - begin);
            position_ = buffer_.size();
            ++line_number_;
            return true;
        }
        refill();
    }
}

void ExportFileReader::refill()
{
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
    at_end_ = read == 0;
}

QString ExportFileReader::decode(const char* data, int size) const
{
    static QTextCodec* const utf8 = QTextCodec::codecForMib(106);
    // IgnoreHeader keeps a byte-order mark as a character instead of
    // dropping it silently, so one inside the file is not overlooked.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text = utf8->toUnicode(data, size, &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        fail_on_line(QStringLiteral("текст не в кодировке UTF-8"));
    return text;
}
