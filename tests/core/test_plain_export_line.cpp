// The import's reading of a data line from its bytes (read_plain_export_line)
// against the reading of its decoded text (parse_export_line), which it
// stands in for: over good and bad lines it either reads the very same event
// or leaves the line to the decoded text, and it does answer for the lines an
// export file is made of.
#include "core/export_format.h"
#include "core/utf8_text.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The decoded text's reading: the event, or the words of the refusal.
struct Reading {
    std::optional<DecodedEvent> event;
    std::string refusal;
};

Reading read_decoded(const QByteArray& line)
{
    Reading reading;
    try {
        reading.event = parse_export_line(decode_utf8(line).text);
    } catch (const ExportLineError& error) {
        reading.refusal = error.what();
    }
    return reading;
}

// Whether the bytes' reading answered; fails the test when its answer differs
// from the decoded text's.
bool plain_agrees(const QByteArray& line)
{
    const std::optional<DecodedEvent> plain = read_plain_export_line(line.constData(), line.size());
    if (!plain)
        return false;
    const Reading decoded = read_decoded(line);
    EXPECT_TRUE(decoded.event.has_value()) << "read from the bytes, refused as text: " << decoded.refusal;
    if (decoded.event) {
        EXPECT_EQ(*plain, *decoded.event) << "read otherwise from the bytes";
    }
    return true;
}

QByteArray line(const QByteArray& number, const QByteArray& date_time = "2023.05.01 10:00:00",
                const QByteArray& mzo = "1", const QByteArray& param = "0",
                const QByteArray& rest = "\tНорма")
{
    return number + '\t' + date_time + "\t2023.05.01\t10:00:00\t" + mzo + "\t2\t3\t4\t148\t" + param + rest;
}

TEST(PlainExportLine, ReadsAsTheDecodedTextOrLeavesTheLineToIt)
{
    const QByteArray nbsp = "\xC2\xA0";             // U+00A0, white space to QChar::isSpace
    const QByteArray ideographic = "\xE3\x80\x80";  // U+3000, likewise
    const QByteArray long_zeros(5000, '0');
    struct Case {
        const char* name;
        QByteArray line;
        bool plain;  // the bytes' reading answers
    };
    const std::vector<Case> cases = {
        // Good lines as exported, and the edges of their fields.
        {"as exported", line("7"), true},
        {"the first event ever", line("1", "1.1.1 0:0:0"), true},
        {"the last second of year 9999", line("1", "9999.12.31 23:59:59"), true},
        {"a leap day", line("1", "2024.02.29 10:00:00"), true},
        {"a leap day of a century divisible by 400", line("1", "2000.02.29 10:00:00"), true},
        {"signs", line("-7", "2023.05.01 10:00:00", "+40", "-1"), true},
        {"ASCII spaces around numbers", line("7\v", "2023.05.01 10:00:00", " \f40 ", "\v0"), true},
        {"numbers at the limits", line("-9223372036854775808", "2023.05.01 10:00:00", "0", "9223372036854775807"), true},
        {"a very long number of leading zeros", line(long_zeros + "7"), true},
        {"a very long description", line("7", "2023.05.01 10:00:00", "1", "0", "\t" + QByteArray(100000, 'x')), true},
        {"a description of characters beyond the 16-bit plane", line("7", "2023.05.01 10:00:00", "1", "0", "\t\xF0\x9F\x94\xA5"), true},
        {"fields 2, 3 and 10 not examined", "1\t2023.05.01 10:00:00\tвчера\t25:99\t1\t2\t3\t4\t148\t0\t\xEF\xBF\xBF", true},
        {"no description field", line("7", "2023.05.01 10:00:00", "1", "0", ""), true},
        {"more fields than eleven", line("7", "2023.05.01 10:00:00", "1", "0", "\tа\tб\tв"), true},
        // Good lines with something to trim or decode: left to the text.
        {"ASCII white space around the line", " \t" + line("7") + " \r", false},
        {"a trailing tab: empty description", line("7", "2023.05.01 10:00:00", "1", "0", "\t"), false},
        {"white space beyond ASCII at the end", line("7") + ideographic, false},
        {"white space beyond ASCII at the start", nbsp + line("7"), false},
        {"white space beyond ASCII around a number", line("7", "2023.05.01 10:00:00", nbsp + "40" + nbsp), false},
        {"white space beyond ASCII after a last number field", line("7", "2023.05.01 10:00:00", "1", "0" + nbsp, ""), false},
        // Bad lines: every one is left to the text, which words the refusal.
        {"empty", "", false},
        {"white space only", "   ", false},
        {"nine fields", "1\t2023.05.01 10:00:00\t\t\t1\t2\t3\t4\t3", false},
        {"nine fields and a trailing tab", "1\t2023.05.01 10:00:00\t\t\t1\t2\t3\t4\t3\t", false},
        {"an empty first field", line(""), false},
        {"a word for a number", line("x"), false},
        {"a sign alone", line("-"), false},
        {"two signs", line("+-1"), false},
        {"a space inside a number", line("1 2"), false},
        {"a fraction", line("1", "2023.05.01 10:00:00", "1.0"), false},
        {"Arabic-Indic digits", line("\xD9\xA1"), false},
        {"full-width digits", line("1", "2023.05.01 10:00:00", "\xEF\xBC\x91"), false},
        {"a byte-order mark before the number", "\xEF\xBB\xBF" + line("7"), false},
        {"one past the largest number", line("1", "2023.05.01 10:00:00", "1", "9223372036854775808"), false},
        {"one below the smallest number", line("-9223372036854775809"), false},
        {"a very long number", line(QByteArray(5000, '9')), false},
        {"a very long number followed by a letter", line(QByteArray(5000, '9') + "x"), false},
        {"a day that is not", line("1", "2023.02.29 10:00:00"), false},
        {"no leap day in a century not divisible by 400", line("1", "1900.02.29 10:00:00"), false},
        {"day 0", line("1", "2023.05.00 10:00:00"), false},
        {"month 13", line("1", "2023.13.01 10:00:00"), false},
        {"year 0", line("1", "0.05.01 10:00:00"), false},
        {"24:00", line("1", "2023.05.01 24:00:00"), false},
        {"a leap second", line("1", "2023.12.31 23:59:60"), false},
        {"minute 60", line("1", "2023.05.01 10:60:00"), false},
        {"five year digits", line("1", "02023.05.01 10:00:00"), false},
        {"three month digits", line("1", "2023.005.01 10:00:00"), false},
        {"a signed year", line("1", "+2023.05.01 10:00:00"), false},
        {"a space before the date", line("1", " 2023.05.01 10:00:00"), false},
        {"a space after the date", line("1", "2023.05.01 10:00:00 "), false},
        {"two spaces inside the date", line("1", "2023.05.01  10:00:00"), false},
        {"the ISO form", line("1", "2023-05-01T10:00:00"), false},
        {"no time", line("1", "2023.05.01"), false},
        {"Arabic-Indic digits in the date", line("1", "2023.05.0\xD9\xA1 10:00:00"), false},
        {"a very long date field", line("1", QByteArray(5000, '1')), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(is_utf8(c.line.constData(), c.line.size()));
        EXPECT_EQ(plain_agrees(c.line), c.plain);
    }
}

// Lines made from a good one by swapping in pieces that matter to the reading
// (digits, signs, separators, white space of both kinds, characters beyond
// ASCII), many times over: the two readings never differ.
TEST(PlainExportLine, NeverDiffersOnLinesMadeFromAGoodOne)
{
    const std::vector<QByteArray> pieces = {
        "0", "1", "2", "9", "29", "60", "24", "-", "+", ".", ":", " ", "\t", "\v", "\r", "x",
        "\xC2\xA0", "\xE3\x80\x80", "\xC2\x85", "\xD9\xA1", "\xD0\x96", "\xEF\xBB\xBF",
        "99999999999999999999", "9223372036854775807", "2024.02.29 23:59:59", "\t\t",
    };
    QRandomGenerator random(20231);  // the same lines on every run
    const QByteArray good = line("7");
    int plain = 0;
    for (int i = 0; i < 20000; ++i) {
        QByteArray changed = good;
        for (int edits = 1 + int(random.bounded(3)); edits > 0; --edits) {
            const int at = int(random.bounded(changed.size() + 1));
            const QByteArray& piece = pieces[size_t(random.bounded(int(pieces.size())))];
            // Replace one byte or insert, never cutting a character apart.
            if (random.bounded(2) == 0 && at < changed.size() && static_cast<unsigned char>(changed[at]) < 0x80)
                changed.replace(at, 1, piece);
            else if (at == changed.size() || static_cast<unsigned char>(changed[at]) < 0x80 ||
                     (static_cast<unsigned char>(changed[at]) & 0xC0) == 0xC0)
                changed.insert(at, piece);
        }
        ASSERT_TRUE(is_utf8(changed.constData(), changed.size())) << changed.toPercentEncoding().toStdString();
        SCOPED_TRACE(changed.toPercentEncoding().toStdString());
        if (plain_agrees(changed))
            ++plain;
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(plain, 0) << "some changed lines are still plain and good";
}

}  // namespace
