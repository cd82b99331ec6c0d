// Fuzz target: the export-file reader (ExportFileReader over parse_export_line),
// which the import runs on any file the user picks. The input is the file's
// bytes. The only failure allowed is ExportFileError, and the result must not
// depend on how the file arrives: read in blocks of 1 (short inputs only: a
// long line is searched again after every block), 7 and 8 KiB (more than any
// input: the file in one block), it gives the same events, or fails on the
// same line with the same words.
// Every event read is written back and read again unchanged. The input taken
// as one line is read from its bytes as from its decoded text, whenever the
// bytes' reading answers.
#include "core/export_file.h"
#include "core/export_format.h"
#include "core/utf8_text.h"
#include "fuzz_check.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct Reading {
    std::vector<DecodedEvent> events;
    QString failure;
    qint64 failed_line = 0;
};

Reading read_all(const QByteArray& bytes, int block_size)
{
    QByteArray copy = bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    ExportFileReader reader(device, block_size);
    Reading reading;
    try {
        while (const auto event = reader.next())
            reading.events.push_back(*event);
    } catch (const ExportFileError& error) {
        reading.failure = QString::fromUtf8(error.what());
        reading.failed_line = reader.line_number();
        fuzz_require(!reading.failure.isEmpty(), "a failure says why");
    }
    return reading;
}

bool same_reading(const Reading& a, const Reading& b)
{
    if (a.failure != b.failure || a.failed_line != b.failed_line || a.events.size() != b.events.size())
        return false;
    for (std::size_t i = 0; i < a.events.size(); ++i) {
        if (a.events[i] != b.events[i])
            return false;
    }
    return true;
}

// The plain reading of the bytes never reads what the decoded text refuses
// or reads otherwise.
void check_plain_reading(const QByteArray& line)
{
    if (!is_utf8(line.constData(), line.size()))
        return;
    const std::optional<DecodedEvent> plain = read_plain_export_line(line.constData(), line.size());
    if (!plain)
        return;
    try {
        fuzz_require(*plain == parse_export_line(decode_utf8(line).text),
                     "a plain line reads as its decoded text");
    } catch (const ExportLineError&) {
        fuzz_require(false, "a plain line read is one the decoded text reads");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const Reading whole = read_all(bytes, 8 * 1024);
    if (size <= 512)
        fuzz_require(same_reading(whole, read_all(bytes, 1)), "blocks of one byte read the same");
    fuzz_require(same_reading(whole, read_all(bytes, 7)), "blocks of seven bytes read the same");
    fuzz_require(is_utf8(bytes.constData(), bytes.size()) == decode_utf8(bytes).valid,
                 "the UTF-8 check answers as the decoder");
    check_plain_reading(bytes);

    for (const DecodedEvent& event : whole.events) {
        fuzz_require(event.date_time.isValid(), "an event read has a real date and time");
        try {
            const DecodedEvent again = parse_export_line(format_export_line(make_event(event, QString())));
            fuzz_require(event == again, "an event written back reads the same");
        } catch (const ExportLineError&) {
            fuzz_require(false, "an event written back can be read");
        }
    }
    return 0;
}
