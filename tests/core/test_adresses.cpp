// The address reader: typed lists and ranges into ascending distinct
// addresses, and the pieces that give none.
#include "core/adresses.h"
#include "support/address_lists.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(Adresses, ListsAndRangesAsTheWorkedExamplesShow)
{
    const std::pair<QString, QList<int>> cases[] = {
        {"1, 3, 7, 9-13", {1, 3, 7, 9, 10, 11, 12, 13}},
        {"1,3", {13}},
        {"1, 3", {1, 3}},
        {"13-9", range(9, 13)},
        {"9 - 13", {9, 13}},
        {"1-3-7", range(1, 7)},
        {"-5", {5}},
        {"5-", {5}},
        {"3 3 1", {1, 3}},
        {"007", {7}},
        {"00000000000000000007", {7}},
        {"+5", {5}},
        {"38-40", {38, 39, 40}},
        {"1,0-4,0", range(10, 40)},
        {"", {}},
        {",", {}},
        {"   ", {}},
        {"- -- ,-,", {}},
        {"0", {0}},
        // White space other than the space is read around a number (the
        // address field lets none through).
        {"\t5-7\n", {5, 6, 7}},
        // A range past 40 lists up to 41 and its upper end, never all of it.
        {"39-1000", {39, 40, 41, 1000}},
        {"2147483647-1", range(1, 41) << 2147483647},
        // Digits too large for a number: the largest one, refused as out of range.
        {"2147483648", {2147483647}},
        {"9,999,999,999", {2147483647}},
        {"38-99999999999", {38, 39, 40, 41, 2147483647}},
        {"99999999999999999999999", {2147483647}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(as_text(parse_adresses(text)), as_text(expected)) << text.toStdString();
    }
}

TEST(Adresses, APieceThatGivesNoAddressIsNamedAsTyped)
{
    const std::pair<QString, QString> cases[] = {
        {"1/3", "1/3"}, {"1.3", "1.3"}, {"(5)", "(5)"}, {"1, 2/", "2/"}, {"+", "+"}, {"5+1", "5+1"},
        {"1-3/4", "1-3/4"}, {"3 +-5", "+-5"}, {"1,,x", "1,,x"}, {"٣", "٣"},
    };
    for (const auto& [text, piece] : cases) {
        try {
            parse_adresses(text);
            ADD_FAILURE() << text.toStdString() << " gave addresses";
        } catch (const IncorrectAdressTextException& error) {
            EXPECT_EQ(error.piece, piece);
            EXPECT_EQ(error.message, QStringLiteral("«%1» не является адресом МЗО-И. ").arg(piece) + ADRESSES_HINT);
        }
    }
}

TEST(Adresses, OnlyOneToFortyIsInRange)
{
    EXPECT_TRUE(adresses_in_range({}));
    EXPECT_TRUE(adresses_in_range({1, 40}));
    EXPECT_TRUE(adresses_in_range(range(1, 40)));
    EXPECT_FALSE(adresses_in_range({0}));
    EXPECT_FALSE(adresses_in_range({1, 41}));
    EXPECT_FALSE(adresses_in_range({-1}));
    EXPECT_FALSE(adresses_in_range({2147483647}));
}

// What "Найти" writes into the address field, read back by the parser.
TEST(Adresses, AListIsWrittenWithRangesOfThreeOrMoreAndReadsBackTheSame)
{
    const std::pair<QList<int>, QString> cases[] = {
        {{}, ""},
        {{7}, "7"},
        {{1, 2}, "1, 2"},
        {{1, 2, 3, 7}, "1-3, 7"},
        {{1, 3, 4, 5, 6, 9, 10, 40}, "1, 3-6, 9, 10, 40"},
        {range(1, 40), "1-40"},
    };
    for (const auto& [adresses, text] : cases) {
        EXPECT_EQ(adresses_list_text(adresses), text);
        EXPECT_EQ(parse_adresses(text), adresses) << text.toStdString();
    }
}

}  // namespace
