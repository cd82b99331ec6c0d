// Whole numbers typed into the filter fields.
#include "core/filter_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using Status = WholeNumberText::Status;

TEST(FilterText, WholeNumbers)
{
    struct Case {
        const char* text;
        Status status;
        qint64 value;
    };
    const std::vector<Case> cases = {
        {"3", Status::Number, 3},
        {" +3 ", Status::Number, 3},
        {"\t-40\n", Status::Number, -40},
        {"007", Status::Number, 7},
        {"4294967295", Status::Number, 4294967295},
        {"9223372036854775807", Status::Number, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", Status::Number, std::numeric_limits<qint64>::min()},
        {"9223372036854775808", Status::TooLarge, 0},
        {"-9223372036854775809", Status::TooLarge, 0},
        {"99999999999999999999", Status::TooLarge, 0},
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
        {"0x10", Status::NotANumber, 0},
        {"99999999999999999999x", Status::NotANumber, 0},
        {"\xd9\xa3", Status::NotANumber, 0},  // an Arabic-Indic digit
    };
    for (const Case& c : cases) {
        const WholeNumberText result = read_whole_number(QString::fromUtf8(c.text));
        EXPECT_EQ(result.status, c.status) << '"' << c.text << '"';
        if (c.status == Status::Number) {
            EXPECT_EQ(result.value, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(FilterText, EventCodeEntries)
{
    EXPECT_EQ(read_event_code_entry(QStringLiteral("148 - Норма МЗО")).value, 148);
    EXPECT_EQ(read_event_code_entry(QStringLiteral("-5 - ")).value, -5);
    EXPECT_EQ(read_event_code_entry(QStringLiteral("100")).value, 100);
    EXPECT_EQ(read_event_code_entry(QStringLiteral("")).status, Status::NotANumber);
    EXPECT_EQ(read_event_code_entry(QStringLiteral("abc - 1")).status, Status::NotANumber);
}

}  // namespace
