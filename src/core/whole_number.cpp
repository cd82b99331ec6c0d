/*
 * Parses whole numbers from decoded text and from raw bytes with one template; the is_space and
 * code_of overloads hide the difference between QChar and char, so both readers follow the same
 * rule.
 */
#include "core/whole_number.h"

namespace {

bool is_space(QChar c)
{
    return c.isSpace();
}

bool is_space(char c)
{
    return is_ascii_space(c);
}

char16_t code_of(QChar c)
{
    return c.unicode();
}

// A byte beyond ASCII is no code that the rule looks for.
char16_t code_of(char c)
{
    return char16_t(static_cast<unsigned char>(c));
}

template <typename Char>
WholeNumberText read_number(const Char* begin, const Char* end, qint64 lowest, qint64 highest)
{
    while (begin < end && is_space(*begin))
        ++begin;
    while (end > begin && is_space(*(end - 1)))
        --end;
    WholeNumberText result;
    const Char* position = begin;
    bool negative = false;
    if (position < end && (code_of(*position) == u'+' || code_of(*position) == u'-')) {
        negative = code_of(*position) == u'-';
        ++position;
    }
    // Empty text or a sign alone leaves with the default status, NotANumber.
    if (position == end)
        return result;

    // The magnitude, up to one past the largest qint64 (the smallest one's).
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    bool beyond_64_bits = false;
    for (; position < end; ++position) {
        const char16_t c = code_of(*position);
        if (c < u'0' || c > u'9')
            return result;
        const quint64 digit = c - u'0';
        // Tests magnitude * 10 + digit <= limit without overflowing. After 922337203685477580 a 7
        // still fits, an 8 only with a minus sign. The loop runs on once the limit is passed,
        // because a later character that is no digit still makes the text NotANumber.
        if (beyond_64_bits || magnitude > (limit - digit) / 10)
            beyond_64_bits = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    // A magnitude of 2^63 doesn't fit qint64, so one is taken off before the cast and again after
    // negating; zero is kept apart because 0 - 1 would wrap.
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

}  // namespace

WholeNumberText read_whole_number(QStringView text, qint64 lowest, qint64 highest)
{
    return read_number(text.begin(), text.end(), lowest, highest);
}

WholeNumberText read_ascii_whole_number(const char* begin, const char* end, qint64 lowest, qint64 highest)
{
    return read_number(begin, end, lowest, highest);
}
