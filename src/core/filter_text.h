#pragma once
// Reading the numbers the user types into the filter fields. Pure functions
// of the text (Qt Core only), so that any typed text can be tried on them.
#include <QString>
#include <QStringView>

struct WholeNumberText {
    enum class Status {
        Number,     // `value` holds the number
        NotANumber, // not a decimal whole number
        TooLarge,   // a whole number outside the stored columns' range (64-bit signed)
    };
    Status status = Status::NotANumber;
    qint64 value = 0;
};

// A decimal whole number: surrounding white space and one leading sign are
// allowed, the digits are ASCII. Nothing else is (no grouping, no fraction).
WholeNumberText read_whole_number(QStringView text);

// The code of an event-code list entry "{code} - {description}": the text up
// to its first space, read as a whole number.
WholeNumberText read_event_code_entry(QStringView entry);
