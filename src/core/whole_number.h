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

// Surrounding white space (as QChar::isSpace sees it) and one leading sign are
// allowed, the digits are ASCII; nothing else is (no grouping, no fraction,
// no other script's digits). A number outside lowest..highest is OutOfRange,
// however many digits it has; text that is no number is NotANumber, however
// many digits it starts with.
WholeNumberText read_whole_number(QStringView text,
                                  qint64 lowest = std::numeric_limits<qint64>::min(),
                                  qint64 highest = std::numeric_limits<qint64>::max());
