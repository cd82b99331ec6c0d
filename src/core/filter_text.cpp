#include "core/filter_text.h"

#include <limits>

WholeNumberText read_whole_number(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    WholeNumberText result;
    if (trimmed.isEmpty())
        return result;

    qsizetype position = 0;
    bool negative = false;
    if (trimmed.front() == QLatin1Char('+') || trimmed.front() == QLatin1Char('-')) {
        negative = trimmed.front() == QLatin1Char('-');
        ++position;
    }
    if (position == trimmed.size())
        return result;

    // Accumulated as a negative number: the negative range is one larger.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    bool overflow = false;
    for (; position < trimmed.size(); ++position) {
        const QChar c = trimmed.at(position);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return result;
        const int digit = c.unicode() - '0';
        if (overflow || value < (lowest + digit) / 10)
            overflow = true;
        else
            value = value * 10 - digit;
    }
    if (overflow || (!negative && value == lowest)) {
        result.status = WholeNumberText::Status::TooLarge;
        return result;
    }
    result.status = WholeNumberText::Status::Number;
    result.value = negative ? value : -value;
    return result;
}

WholeNumberText read_event_code_entry(QStringView entry)
{
    const qsizetype space = entry.indexOf(QLatin1Char(' '));
    return read_whole_number(space < 0 ? entry : entry.left(space));
}
