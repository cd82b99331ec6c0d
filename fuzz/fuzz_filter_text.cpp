// Fuzz target: the conversion of the filter fields' typed text
// (read_whole_number, read_event_code_entry). The input is the text as UTF-8.
// The result is checked against a plain reading of the same rule: after the
// white space around it, one optional sign and ASCII digits make a number,
// which is out of range when its digits exceed the 64-bit signed range.
#include "core/filter_text.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>

namespace {

bool plain_ascii_digit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

void check_against_rule(const QString& text, const WholeNumberText& result)
{
    const QString trimmed = text.trimmed();
    const bool signed_text = trimmed.startsWith(QLatin1Char('+')) || trimmed.startsWith(QLatin1Char('-'));
    const bool negative = trimmed.startsWith(QLatin1Char('-'));
    QString digits = signed_text ? trimmed.mid(1) : trimmed;
    bool all_digits = !digits.isEmpty();
    for (const QChar c : digits)
        all_digits = all_digits && plain_ascii_digit(c);
    if (!all_digits) {
        fuzz_require(result.status == WholeNumberText::Status::NotANumber, "only sign and digits make a number");
        return;
    }

    while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        digits.remove(0, 1);
    const QString limit = negative ? QStringLiteral("9223372036854775808") : QStringLiteral("9223372036854775807");
    const bool too_large = digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit);
    if (too_large) {
        fuzz_require(result.status == WholeNumberText::Status::OutOfRange,
                     "digits past the 64-bit range are out of range");
        return;
    }
    fuzz_require(result.status == WholeNumberText::Status::Number, "digits in range make a number");
    const QString expected = (negative && digits != QLatin1String("0") ? QStringLiteral("-") : QString()) + digits;
    fuzz_require(QString::number(result.value) == expected, "the number has the typed digits and sign");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    check_against_rule(text, read_whole_number(text));

    // A code-list entry is read up to its first space.
    const int space = text.indexOf(QLatin1Char(' '));
    check_against_rule(space < 0 ? text : text.left(space), read_event_code_entry(text));
    return 0;
}
