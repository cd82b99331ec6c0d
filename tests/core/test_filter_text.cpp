// The event-code list entries of the code filter.
#include "core/filter_text.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

using Status = WholeNumberText::Status;

// The number is taken from before " - ", or from the whole entry when there is none, as with
// "100". The minus of "-5 - " is a sign, and twenty nines are out of range, not unreadable.
TEST(FilterText, EventCodeEntries)
{
    EXPECT_EQ(read_event_code_entry(QStringLiteral("148 - Норма МЗО")).value, 148);
    EXPECT_EQ(read_event_code_entry(QStringLiteral("-5 - ")).value, -5);
    EXPECT_EQ(read_event_code_entry(QStringLiteral("100")).value, 100);
    EXPECT_EQ(read_event_code_entry(QStringLiteral("")).status, Status::NotANumber);
    EXPECT_EQ(read_event_code_entry(QStringLiteral("abc - 1")).status, Status::NotANumber);
    EXPECT_EQ(read_event_code_entry(QStringLiteral("99999999999999999999 - 1")).status, Status::OutOfRange);
}

}  // namespace
