/*
 * Turns the argument list into a ReadArguments in two stages. A single loop splits each argument
 * into option and value, refuses unknown and repeated options, and fills the fields through
 * store_value. The checks after the loop apply rules that need the whole line: what is required
 * and which options fit a scan or a reading. A refusal at either stage is an ArgumentError thrown
 * by refuse, so a caller gets a complete result or none.
 */
#include "read_arguments.h"

#include "core/whole_number.h"

#include <QSet>

namespace {

// An option added here also needs a branch in store_value, or it is refused as unknown.
const QStringList VALUE_OPTIONS{"--port", "--units", "--out", "--db", "--messages", "--timeout"};
const QStringList FLAG_OPTIONS{"--scan", "--trace", "--no-archive", "--help", "-h"};
// Options of a reading only, and of a scan only.
const QStringList READ_ONLY_OPTIONS{"--out", "--db", "--messages", "--no-archive"};
const QStringList SCAN_ONLY_OPTIONS{"--timeout"};

[[noreturn]] void refuse(const QString& text)
{
    throw ArgumentError(text);
}

void store_value(ReadArguments& arguments, const QString& option, const QString& value)
{
    // The test trims but the stored value does not, so spaces around a path are kept.
    if (value.trimmed().isEmpty())
        refuse(QStringLiteral("аргумент %1: пустое значение").arg(option));
    if (option == QLatin1String("--port"))
        arguments.port = value;
    else if (option == QLatin1String("--units"))
        arguments.units = value;
    else if (option == QLatin1String("--out"))
        arguments.out = value;
    else if (option == QLatin1String("--db"))
        arguments.db = value;
    else if (option == QLatin1String("--messages"))
        arguments.messages_dir = value;
    else if (option == QLatin1String("--timeout")) {
        // The text is checked against the scan limits here: 10 and 10000 pass, 9 is refused.
        const WholeNumberText number = read_whole_number(value, MIN_SCAN_TIMEOUT_MS, MAX_SCAN_TIMEOUT_MS);
        if (number.status != WholeNumberText::Status::Number)
            refuse(QStringLiteral("аргумент --timeout: «%1» не является числом миллисекунд от %2 до %3")
                       .arg(value)
                       .arg(MIN_SCAN_TIMEOUT_MS)
                       .arg(MAX_SCAN_TIMEOUT_MS));
        arguments.timeout = std::chrono::milliseconds(number.value);
    } else {
        // Listed as taking a value without a branch here: refused by name,
        // never read as another option.
        refuse(QStringLiteral("неизвестный аргумент «%1»").arg(option));
    }
}

}  // namespace

ReadArguments parse_read_arguments(const QStringList& list)
{
    ReadArguments arguments;
    // Holds option names without values, so "--port=A --port B" counts as a repeat. The later
    // checks use it to tell a typed option from a default.
    QSet<QString> given;
    for (int i = 0; i < list.size(); ++i) {
        const QString& argument = list.at(i);
        const int equals = argument.indexOf(QLatin1Char('='));
        // "--port=A=B" splits at the first "=" into "--port" and "A=B". An argument without
        // leading dashes is kept whole.
        const QString option = argument.startsWith(QLatin1String("--")) && equals > 0 ? argument.left(equals)
                                                                                        : argument;
        if (!VALUE_OPTIONS.contains(option) && !FLAG_OPTIONS.contains(option))
            refuse(QStringLiteral("неизвестный аргумент «%1»").arg(argument));
        if (given.contains(option))
            refuse(QStringLiteral("аргумент %1 указан дважды").arg(option));
        given.insert(option);
        if (FLAG_OPTIONS.contains(option)) {
            // The two differ only when "=" was present, so "--scan=1" is refused here.
            if (option != argument)
                refuse(QStringLiteral("аргумент %1 не принимает значения").arg(option));
            if (option == QLatin1String("--scan"))
                arguments.scan = true;
            else if (option == QLatin1String("--trace"))
                arguments.trace = true;
            else if (option == QLatin1String("--no-archive"))
                arguments.no_archive = true;
            else
                arguments.help = true;
            continue;
        }
        if (option != argument)
            store_value(arguments, option, argument.mid(equals + 1));
        else if (i + 1 < list.size())
            store_value(arguments, option, list.at(++i));
        else
            refuse(QStringLiteral("аргумент %1: не указано значение").arg(option));
    }
    // Help skips the required options, but an unknown or repeated option has already been refused
    // in the loop.
    if (arguments.help)
        return arguments;

    if (!given.contains(QStringLiteral("--port")))
        refuse(QStringLiteral("не указан аргумент --port (порт линии МЗО-И)"));
    // Each mode refuses the options of the other, so none is silently ignored.
    const QStringList& foreign = arguments.scan ? READ_ONLY_OPTIONS : SCAN_ONLY_OPTIONS;
    for (const QString& option : foreign)
        if (given.contains(option))
            refuse(arguments.scan ? QStringLiteral("аргумент %1 не используется с --scan").arg(option)
                                  : QStringLiteral("аргумент %1 используется только с --scan").arg(option));
    if (arguments.scan) {
        if (!given.contains(QStringLiteral("--units")))
            arguments.units = DEFAULT_SCAN_UNITS;
        return arguments;
    }
    if (!given.contains(QStringLiteral("--units")))
        refuse(QStringLiteral("не указан аргумент --units (адреса МЗО-И)"));
    if (!given.contains(QStringLiteral("--out")))
        refuse(QStringLiteral("не указан аргумент --out (файл для событий)"));
    return arguments;
}
