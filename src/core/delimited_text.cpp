/*
 * Tells from a file's first bytes which reader suits it, and reads spreadsheet text as rows of
 * cells. Each row passes through two steps: a whole line is found and decoded, then cut into
 * cells. The encoding is settled on the first block and the separator on the first line, and both
 * then hold for the rest of the file. Undecoded bytes or decoded UTF-16 text wait in a buffer,
 * with a position marking what has been consumed, and a new block is read only when no complete
 * line is left.
 */
#include "core/delimited_text.h"

#include "core/export_file.h"
#include "core/export_format.h"
#include "core/text_lines.h"
#include "core/utf8_text.h"

#include <QIODevice>
#include <QTextCodec>
#include <QTextDecoder>

namespace {

const QByteArray UTF8_MARK = QByteArrayLiteral("\xEF\xBB\xBF");

bool is_utf16_mark(const QByteArray& head)
{
    return head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF");
}

QTextCodec* windows_1251()
{
    static QTextCodec* const codec = QTextCodec::codecForName("Windows-1251");
    return codec;
}

// The first line of decoded text: its length and where the next starts.
std::optional<LineBreak> find_text_line_break(const QChar* data, int size, bool at_end)
{
    for (int i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c == u'\n')
            return LineBreak{i, i + 1};
        if (c == u'\r') {
            // A line break may be "\r", "\n" or "\r\n". For "ab\r\n" the length is 2 and the next
            // line starts at 4. A "\r" that ends the buffer decides nothing until more text
            // arrives, as a "\n" may follow it.
            if (i + 1 < size)
                return LineBreak{i, data[i + 1].unicode() == u'\n' ? i + 2 : i + 1};
            if (at_end)
                return LineBreak{i, i + 1};
            return std::nullopt;
        }
    }
    // The last line may lack a line break. Nothing left after a final break gives no extra line.
    if (at_end && size > 0)
        return LineBreak{size, size};
    return std::nullopt;
}

}  // namespace

ImportFormat import_format_of(const QByteArray& head, bool whole_file)
{
    if (head.startsWith("PK\x03\x04"))
        return ImportFormat::Workbook;
    if (is_utf16_mark(head))
        return ImportFormat::SpreadsheetText;
    const std::optional<LineBreak> first = find_line_break(head.constData(), head.size(), whole_file);
    // No complete first line within `head` leaves the file to the export's reader.
    if (!first)
        return ImportFormat::ExportText;
    QByteArray line = head.left(first->length);
    if (line.startsWith(UTF8_MARK))
        line.remove(0, UTF8_MARK.size());
    if (!is_utf8(line.constData(), line.size()))
        return ImportFormat::SpreadsheetText;
    QString text = decode_utf8(line).text.trimmed();
    if (text.startsWith(QLatin1Char('"')))
        text.remove(0, 1);
    // The export's own header, or a first line that is none (dropped
    // unexamined, as ever), stay with the export's reader.
    if (!text.startsWith(QString::fromUtf8(EVENT_COLUMNS[0].title)) || text == EXPORT_HEADER)
        return ImportFormat::ExportText;
    return ImportFormat::SpreadsheetText;
}

DelimitedTextReader::DelimitedTextReader(QIODevice& device, int block_size)
    : device_(device), block_size_(block_size)
{
}

DelimitedTextReader::~DelimitedTextReader() = default;

bool DelimitedTextReader::next(SheetRow& row)
{
    QString line;
    if (!next_line(line))
        return false;
    if (line_number_ == 1) {
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        // The order of the candidates decides, not how often they occur: a header "a;b,c" is split
        // at semicolons. With none of them present the tab stays.
        for (QChar candidate : {QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char(',')}) {
            if (line.contains(candidate)) {
                separator_ = candidate;
                break;
            }
        }
    }
    split(line, row);
    return true;
}

bool DelimitedTextReader::next_line(QString& line)
{
    // No line has been counted yet, so this is where reading starts; the block must be loaded
    // before its mark can be examined.
    if (line_number_ == 0) {
        // The encoding, from the first block: a UTF-16 mark, else UTF-8
        // unless the first line is not.
        refill();
        if (is_utf16_mark(bytes_)) {
            encoding_ = Encoding::Utf16;
            decoder_.reset(QTextCodec::codecForName(bytes_.startsWith("\xFF\xFE") ? "UTF-16LE" : "UTF-16BE")
                               ->makeDecoder(QTextCodec::IgnoreHeader));
            // The mark's two bytes are skipped here, and the bytes move to `text_`, which alone
            // serves UTF-16 from now on.
            text_ = decoder_->toUnicode(bytes_.constData() + 2, bytes_.size() - 2);
            bytes_.clear();
        } else {
            const std::optional<LineBreak> first = find_line_break(bytes_.constData(), bytes_.size(), true);
            if (first && !is_utf8(bytes_.constData(), first->length))
                encoding_ = Encoding::Windows1251;
        }
    }
    for (;;) {
        if (encoding_ == Encoding::Utf16) {
            if (const auto found = find_text_line_break(text_.constData() + position_, text_.size() - position_, at_end_)) {
                line = text_.mid(position_, found->length);
                position_ += found->next;
                ++line_number_;
                return true;
            }
        } else if (const auto found =
                       find_line_break(bytes_.constData() + position_, bytes_.size() - position_, at_end_)) {
            const char* data = bytes_.constData() + position_;
            position_ += found->next;
            ++line_number_;
            if (encoding_ == Encoding::Windows1251) {
                line = windows_1251()->toUnicode(data, found->length);
                return true;
            }
            const Utf8Text decoded = decode_utf8(data, found->length);
            // The line is already counted, so the message names the faulty line itself.
            if (!decoded.valid)
                throw ExportFileError(
                    QStringLiteral("строка %1: текст не в кодировке UTF-8").arg(line_number_).toStdString());
            line = decoded.text;
            return true;
        }
        // An empty read only sets `at_end_`, and the loop goes round once more so that an
        // unterminated last line is still returned.
        if (at_end_ || !refill())
            return false;
    }
}

bool DelimitedTextReader::refill()
{
    QByteArray block(block_size_, Qt::Uninitialized);
    const qint64 read = device_.read(block.data(), block_size_);
    if (read < 0)
        throw ExportFileError(QStringLiteral("ошибка чтения файла: %1").arg(device_.errorString()).toStdString());
    block.resize(int(read));
    at_end_ = read == 0;
    if (encoding_ == Encoding::Utf16 && decoder_) {
        // Drops the consumed part and keeps the unfinished line in front of the new block, which
        // is why `position_` returns to 0 below. The decoder keeps a character cut by the block's
        // end until its other bytes come.
        text_.remove(0, position_);
        text_.append(decoder_->toUnicode(block));
    } else {
        bytes_.remove(0, position_);
        bytes_.append(block);
    }
    position_ = 0;
    return true;
}

void DelimitedTextReader::split(const QString& line, SheetRow& row) const
{
    row.clear();
    const QChar* p = line.constData();
    const QChar* end = p + line.size();
    // Each pass adds one cell, so an empty line gives one empty cell and "a;" split at semicolons
    // gives two.
    for (;;) {
        QString cell;
        bool quoted = false;
        if (p < end && *p == QLatin1Char('"')) {
            // A quoted cell: "" stands for one quote; what follows the
            // closing quote up to the separator is kept as it is.
            quoted = true;
            ++p;
            // Separators are not looked for here, so they can be part of a quoted cell. The text
            // "a""b"c gives a"bc, and a quote left open runs to the end of the line.
            while (p < end) {
                if (*p == QLatin1Char('"')) {
                    if (p + 1 < end && p[1] == QLatin1Char('"')) {
                        cell.append(QLatin1Char('"'));
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                cell.append(*p++);
            }
        }
        const QChar* start = p;
        while (p < end && *p != separator_)
            ++p;
        cell.append(QStringView(start, p - start));
        SheetCell sheet_cell;
        if (!cell.isEmpty() || quoted) {
            sheet_cell.kind = cell.isEmpty() ? SheetCell::Kind::Empty : SheetCell::Kind::Text;
            sheet_cell.text = cell;
        }
        row.push_back(std::move(sheet_cell));
        if (p == end)
            break;
        ++p;
    }
}
