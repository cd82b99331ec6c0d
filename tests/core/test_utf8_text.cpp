// The one UTF-8 decoder of the message files and the export file.
#include "core/utf8_text.h"

#include <QTextCodec>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Utf8Text, ValidTextIsDecodedAndAByteOrderMarkIsKept)
{
    struct Case {
        QByteArray bytes;
        QString text;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"148 red", "148 red"},
        {"Пожар в зоне", QStringLiteral("Пожар в зоне")},
        {"\xEF\xBB\xBF" "1", QStringLiteral("\uFEFF1")},
        {"a\xEF\xBB\xBF", QStringLiteral("a\uFEFF")},
        {"\xF0\x9F\x94\xA5", QString::fromUcs4(U"\U0001F525")},  // beyond the 16-bit plane
        {QByteArray("a\0b", 3), QString::fromLatin1("a\0b", 3)},
    };
    for (const Case& c : cases) {
        const Utf8Text decoded = decode_utf8(c.bytes);
        EXPECT_TRUE(decoded.valid) << c.bytes.toPercentEncoding().toStdString();
        EXPECT_EQ(decoded.text, c.text) << c.bytes.toPercentEncoding().toStdString();
    }
}

TEST(Utf8Text, BytesThatAreNotUtf8MakeTheTextInvalid)
{
    QTextCodec* cp1251 = QTextCodec::codecForName("Windows-1251");
    ASSERT_NE(cp1251, nullptr);
    const std::vector<QByteArray> cases = {
        "\xFF",
        "1 red \xFF\xFE",
        "\xD0",              // a character cut off at the end
        "ab\xD0",
        "\xD0" "a",          // a lead byte without its continuation
        "\x80",              // a lone continuation byte
        "\xC0\xAF",          // an over-long form of "/"
        "\xED\xA0\x80",      // a surrogate half
        cp1251->fromUnicode(QStringLiteral("Пожар")),
    };
    for (const QByteArray& bytes : cases) {
        EXPECT_FALSE(decode_utf8(bytes).valid) << bytes.toPercentEncoding().toStdString();
    }
}

}  // namespace
