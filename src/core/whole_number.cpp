#include "core/whole_number.h"

WholeNumberText read_whole_number(QStringView text, qint64 lowest, qint64 highest)
{
    const QStringView trimmed = text.trimmed();
    WholeNumberText result;
    qsizetype position = 0;
    bool negative = false;
    if (!trimmed.isEmpty() && (trimmed.front() == u'+' || trimmed.front() == u'-')) {
        negative = trimmed.front() == u'-';
        ++position;
    }
    if (position == trimmed.size())
        return result;

    // The magnitude, up to one past the largest qint64 (the smallest one's).
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    bool beyond_64_bits = false;
    for (; position < trimmed.size(); ++position) {
        const QChar c = trimmed.at(position);
        if (!is_ascii_digit(c))
            return result;
        const quint64 digit = c.unicode() - u'0';
        if (beyond_64_bits || magnitude > (limit - digit) / 10)
            beyond_64_bits = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    const qint64 value = !negative ? qint64(magnitude)
                         : magnitude == 0 ? 0 : -qint64(magnitude - 1) - 1;
    if (beyond_64_bits || value < lowest || value > highest) {
        result.status = WholeNumberText::Status::OutOfRange;
        return result;
    }
    result.status = WholeNumberText::Status::Number;
    result.value = value;
    return result;
}
