// The one whole-number reader: the filter fields, the export file, the
// message files and the address list all read their numbers through it.
#include "core/whole_number.h"

#include <QString>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using Status = WholeNumberText::Status;

TEST(WholeNumber, SignDigitsAndSurroundingSpaceOnly)
{
    struct Case {
        const char* text;
        Status status;
        // Compared for Status::Number only; the 0 in the other rows just fills the field.
        qint64 value;
    };
    // Neither the count of digits nor the first overflow may settle the verdict. Twenty-nine
    // digits with leading zeros still read as 9, and twenty nines followed by x are no number
    // rather than out of range, so the reader has to look at the text to its end. The lowest
    // qint64 has no positive counterpart, so it checks that the sign is taken into account before
    // the limit is applied.
    const std::vector<Case> cases = {
        {"3", Status::Number, 3},
        {" +3 ", Status::Number, 3},
        {"\t-40\n", Status::Number, -40},
        {"007", Status::Number, 7},
        {"-0", Status::Number, 0},
        {"4294967295", Status::Number, 4294967295},
        {"9223372036854775807", Status::Number, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", Status::Number, std::numeric_limits<qint64>::min()},
        {"00000000000000000000000000009", Status::Number, 9},
        // Too many digits for a number: out of range, not "no number".
        {"9223372036854775808", Status::OutOfRange, 0},
        {"-9223372036854775809", Status::OutOfRange, 0},
        {"99999999999999999999", Status::OutOfRange, 0},
        {" -99999999999999999999999999999 ", Status::OutOfRange, 0},
        {"", Status::NotANumber, 0},
        {"   ", Status::NotANumber, 0},
        {"+", Status::NotANumber, 0},
        {"-", Status::NotANumber, 0},
        {"1/3", Status::NotANumber, 0},
        {"abc", Status::NotANumber, 0},
        {"1.5", Status::NotANumber, 0},
        {"1 000", Status::NotANumber, 0},
        {"1_000", Status::NotANumber, 0},
        {"+-1", Status::NotANumber, 0},
        {"--1", Status::NotANumber, 0},
        {"1-", Status::NotANumber, 0},
        {"0x10", Status::NotANumber, 0},
        {"1e3", Status::NotANumber, 0},
        {"99999999999999999999x", Status::NotANumber, 0},
        {"\xd9\xa3", Status::NotANumber, 0},          // an Arabic-Indic digit
        {"\xef\xbc\x91", Status::NotANumber, 0},      // a full-width digit
        {" \xef\xbb\xbf" "1", Status::NotANumber, 0},  // a byte-order mark is no space
    };
    for (const Case& c : cases) {
        // Decoding first turns the bytes D9 A3 into a single character that Unicode counts as a
        // digit, so that row checks that only 0 to 9 are accepted.
        const WholeNumberText result = read_whole_number(QString::fromUtf8(c.text));
        EXPECT_EQ(result.status, c.status) << '"' << c.text << '"';
        if (c.status == Status::Number) {
            EXPECT_EQ(result.value, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(WholeNumber, RangeAskedForBoundsTheNumber)
{
    // Both bounds belong to the range: 2147483647 passes as the highest value, and -5..-5 leaves
    // exactly one number. Text that is no number stays NotANumber whatever the range, while digits
    // too many for qint64 count as OutOfRange here too.
    struct Case {
        const char* text;
        qint64 lowest;
        qint64 highest;
        Status status;
    };
    const std::vector<Case> cases = {
        {"0", 0, 2147483647, Status::Number},
        {"2147483647", 0, 2147483647, Status::Number},
        {"2147483648", 0, 2147483647, Status::OutOfRange},
        {"-1", 0, 2147483647, Status::OutOfRange},
        {"99999999999999999999", 0, 2147483647, Status::OutOfRange},
        {"x", 0, 2147483647, Status::NotANumber},
        {"-5", -5, -5, Status::Number},
        {"-6", -5, -5, Status::OutOfRange},
    };
    for (const Case& c : cases) {
        // Only the status is compared, so these rows say nothing about the value that comes with
        // OutOfRange.
        EXPECT_EQ(read_whole_number(QString::fromUtf8(c.text), c.lowest, c.highest).status, c.status)
            << '"' << c.text << "\" in " << c.lowest << ".." << c.highest;
    }
}

}  // namespace
