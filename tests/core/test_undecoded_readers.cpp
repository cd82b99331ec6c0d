// The readers of undecoded bytes that the import runs on every line, against
// the decoding readers they stand in for: the UTF-8 check (is_utf8) answers as
// the decoder does, and the ASCII number reader reads what the text reader
// reads or nothing.
#include "core/utf8_text.h"
#include "core/whole_number.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

using Status = WholeNumberText::Status;

QByteArray bytes_of(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int value : values)
        bytes.append(char(value));
    return bytes;
}

void expect_same_verdict(const QByteArray& bytes)
{
    EXPECT_EQ(is_utf8(bytes.constData(), bytes.size()), decode_utf8(bytes).valid)
        << bytes.toPercentEncoding().toStdString();
}

TEST(UndecodedReaders, Utf8CheckAnswersAsTheDecoderOnEverySequenceShape)
{
    // Every one- and two-byte text.
    for (int a = 0; a < 256; ++a) {
        expect_same_verdict(bytes_of({a}));
        for (int b = 0; b < 256; ++b)
            expect_same_verdict(bytes_of({a, b}));
    }
    // Every lead byte of three and four bytes with every second byte, and the
    // bytes around the continuation range after it: over-long forms,
    // surrogate halves, the end of Unicode, noncharacters, cut-off ends.
    const std::vector<int> after = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0xBF, 0xC0, 0xFF};
    for (int lead = 0xE0; lead < 0x100; ++lead) {
        for (int second = 0; second < 256; ++second) {
            for (const int third : after) {
                expect_same_verdict(bytes_of({lead, second, third}));
                for (const int fourth : after)
                    expect_same_verdict(bytes_of({lead, second, third, fourth}));
            }
        }
    }
    if (::testing::Test::HasFailure())
        return;
    // The same shapes inside runs of ASCII long enough to be checked eight
    // bytes at a time, at every offset.
    const std::vector<QByteArray> inner = {"\xD0\x96", "\xD0", "\xE2\x82\xAC", "\xED\xA0\x80", "\xEF\xBF\xBF",
                                           "\xF0\x9F\x94\xA5", "\xF4\x90\x80\x80", "\x80", "\xC0\xAF", "\xFF"};
    for (const QByteArray& sequence : inner) {
        for (int before = 0; before < 17; ++before) {
            for (const int tail : {0, 1, 9}) {
                expect_same_verdict(QByteArray(before, 'a') + sequence + QByteArray(tail, 'b'));
            }
        }
    }
}

TEST(UndecodedReaders, AsciiNumberReaderReadsAsTheTextReaderOrNotAtAll)
{
    struct Case {
        QByteArray text;
        bool read;  // the ASCII reader gives a Number
    };
    const std::vector<Case> cases = {
        {"3", true},
        {" +3 ", true},
        {"\t-40\v\f\r\n", true},
        {"-0", true},
        {"9223372036854775807", true},
        {"-9223372036854775808", true},
        {QByteArray(5000, '0') + "9", true},
        {"", false},
        {"  ", false},
        {"+", false},
        {"-", false},
        {"+-3", false},
        {"1 2", false},
        {"1.0", false},
        {"12abc", false},
        {"9223372036854775808", false},
        {"-9223372036854775809", false},
        {QByteArray(5000, '9'), false},
        {"\xC2\xA0" "3", false},      // white space beyond ASCII: the text reader reads 3
        {"3\xE3\x80\x80", false},     // likewise
        {"\xD9\xA3", false},          // an Arabic-Indic digit
        {"\xEF\xBC\x93", false},      // a full-width digit
        {"\x1C" "3", false},          // ASCII control characters that are no white space
        {"3\x1F", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toPercentEncoding().toStdString());
        const WholeNumberText ascii = read_ascii_whole_number(c.text.cbegin(), c.text.cend());
        const WholeNumberText text = read_whole_number(QString::fromUtf8(c.text));
        EXPECT_EQ(ascii.status == Status::Number, c.read);
        if (ascii.status == Status::Number) {
            EXPECT_EQ(text.status, Status::Number);
            EXPECT_EQ(text.value, ascii.value);
        }
        // On pure ASCII the two agree on every verdict.
        if (decode_utf8(c.text).text.toLatin1() == c.text) {
            EXPECT_EQ(ascii.status, text.status);
        }
    }
}

}  // namespace
