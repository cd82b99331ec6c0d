#pragma once
// Reading a decimal whole number from text: the one reader behind the message
// files, the export file, the filter fields and the address list.
#include <QChar>
#include <QString>
#include <QStringView>

#include <limits>

struct WholeNumberText {
    enum class Status {
        Number,      // `value` holds the number
        NotANumber,  // not a decimal whole number
        OutOfRange,  // a whole number outside the range asked for (digits
                     // past 64 bits included)
    };
    Status status = Status::NotANumber;
    qint64 value = 0;
};

inline bool is_ascii_digit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// White space among the ASCII bytes, as QChar::isSpace sees it.
inline bool is_ascii_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Surrounding white space (as QChar::isSpace sees it) and one leading sign are
// allowed, the digits are ASCII; nothing else is (no grouping, no fraction,
// no other script's digits). A number outside lowest..highest is OutOfRange,
// however many digits it has; text that is no number is NotANumber, however
// many digits it starts with.
WholeNumberText read_whole_number(QStringView text,
                                  qint64 lowest = std::numeric_limits<qint64>::min(),
                                  qint64 highest = std::numeric_limits<qint64>::max());

// The same rule over bytes read as ASCII, for text not yet decoded: a byte
// beyond ASCII is neither a digit nor white space, so a number that the rule
// reads only once decoded (white space beyond ASCII around it) is NotANumber
// here. What this reads as a Number, read_whole_number reads the same.
WholeNumberText read_ascii_whole_number(const char* begin, const char* end,
                                        qint64 lowest = std::numeric_limits<qint64>::min(),
                                        qint64 highest = std::numeric_limits<qint64>::max());
