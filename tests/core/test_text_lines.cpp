// The one line splitter of the message files and the export file.
#include "core/text_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Brackets each line so that an empty one stays visible: no lines give "", one empty line gives
// "[]", and a, empty, b give "[a][][b]". Without the brackets the first two would compare equal.
std::string shown(const QList<QByteArray>& lines)
{
    std::string text;
    for (const QByteArray& line : lines)
        text += "[" + line.toStdString() + "]";
    return text;
}

TEST(TextLines, LfCrLfAndCrEndALineAndAFinalLineEndStartsNoFurtherLine)
{
    struct Case {
        QByteArray bytes;
        QList<QByteArray> lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"\n", {""}},
        {"\r\n", {""}},
        {"\r", {""}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},          // LF CR is two line ends
        {"a\r\n\n", {"a", ""}},
        {"a\tb \r\n", {"a\tb "}},      // tabs and spaces stay in the line
        {"\xEF\xBB\xBF" "a\n", {"\xEF\xBB\xBF" "a"}},
        {"\xD0\x9F\r\xD0\xB8", {"\xD0\x9F", "\xD0\xB8"}},
    };
    for (const Case& c : cases) {
        // The bytes are percent-encoded in the failure message because raw CR and LF would be
        // invisible or break the output.
        EXPECT_EQ(shown(split_lines(c.bytes)), shown(c.lines)) << c.bytes.toPercentEncoding().toStdString();
    }
}

TEST(TextLines, WithMoreBytesToComeAnOpenLineOrATrailingCrWaits)
{
    struct Case {
        QByteArray bytes;
        bool at_end;
        // Both numbers count from the start of the bytes, and the length leaves out the line end:
        // "ab\r\n" gives 2 and 4. Empty means that no line can be given yet, or that none is left.
        std::optional<std::pair<int, int>> found;  // length, start of the next line
    };
    const std::vector<Case> cases = {
        {"abc", false, std::nullopt},
        {"abc", true, std::make_pair(3, 3)},
        {"", false, std::nullopt},
        {"", true, std::nullopt},
        {"ab\r", false, std::nullopt},  // a CR LF may be cut here
        {"ab\r", true, std::make_pair(2, 3)},
        {"ab\r\n", false, std::make_pair(2, 4)},
        {"ab\rc", false, std::make_pair(2, 3)},
        {"ab\n", false, std::make_pair(2, 3)},
        {"\nab", false, std::make_pair(0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toPercentEncoding().toStdString() + (c.at_end ? " at the end" : " more to come"));
        const std::optional<LineBreak> found = find_line_break(c.bytes.constData(), c.bytes.size(), c.at_end);
        // Has to be an ASSERT: the block below reads c.found whenever found holds a value, which
        // is only defined once both are known to agree.
        ASSERT_EQ(found.has_value(), c.found.has_value());
        if (found) {
            EXPECT_EQ(found->length, c.found->first);
            EXPECT_EQ(found->next, c.found->second);
        }
    }
}

}  // namespace
