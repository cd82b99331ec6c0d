/*
 * Turns typed address text into a sorted list of numbers and back, and decides whether such a list
 * may be used. Parsing lets numbers outside the permitted range through, and a separate check
 * refuses them afterwards. Text that is no number stops the parsing with an exception, which
 * choose_adresses turns into a refusal, so its callers get every outcome in one value.
 */
#include "core/adresses.h"

#include "core/whole_number.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>

IncorrectAdressTextException::IncorrectAdressTextException(QString piece_text)
    : MZOReadingError(QStringLiteral("«%1» не является адресом МЗО-И. ").arg(piece_text) + ADRESSES_HINT),
      piece(std::move(piece_text))
{
}

namespace {

bool is_decimal_digits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), is_ascii_digit);
}

// A whole number as the user may write it. Nothing when the text is no such
// number. Digits too large for an int are a number all the same, beyond
// every address: the largest int. ("-" never reaches here: it separates.)
std::optional<int> whole_number(const QString& text)
{
    const WholeNumberText number = read_whole_number(text, 0, std::numeric_limits<int>::max());
    switch (number.status) {
    case WholeNumberText::Status::Number:
        return int(number.value);
    case WholeNumberText::Status::OutOfRange:
        return std::numeric_limits<int>::max();
    case WholeNumberText::Status::NotANumber:
        break;
    }
    return std::nullopt;
}

// "1-100" lists 1 to 41 and then 100. "50-60" starts past 41, so the loop adds nothing and only 60
// is appended. Each still holds a number that the range check refuses.
void append_range(QList<int>& adresses, int low, int high)
{
    const int last_listed = std::min(high, MAX_MZO_ADRESS + 1);
    for (int adress = low; adress <= last_listed; ++adress)
        adresses.append(adress);
    if (high > last_listed)
        adresses.append(high);
}

}  // namespace

QList<int> parse_adresses(const QString& text)
{
    QList<int> adresses;
    for (const QString& typed_piece : text.split(QLatin1Char(' '))) {
        QString piece = typed_piece;
        piece.remove(QLatin1Char(','));
        // An empty piece fails this test and goes on to the split, where it has no parts and adds
        // nothing.
        if (is_decimal_digits(piece)) {
            adresses.append(*whole_number(piece));
            continue;
        }
        QList<int> numbers;
        for (const QString& part : piece.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
            const std::optional<int> number = whole_number(part);
            if (!number)
                throw IncorrectAdressTextException(typed_piece);
            numbers.append(*number);
        }
        if (!numbers.isEmpty()) {
            const auto [low, high] = std::minmax_element(numbers.cbegin(), numbers.cend());
            append_range(adresses, *low, *high);
        }
    }
    std::sort(adresses.begin(), adresses.end());
    // std::unique drops only equal neighbours, so the sort has to come first.
    adresses.erase(std::unique(adresses.begin(), adresses.end()), adresses.end());
    return adresses;
}

bool adresses_in_range(const QList<int>& adresses)
{
    return std::all_of(adresses.cbegin(), adresses.cend(), [](int adress) {
        return adress >= MIN_MZO_ADRESS && adress <= MAX_MZO_ADRESS;
    });
}

QString adresses_list_text(const QList<int>& adresses)
{
    QStringList pieces;
    // Needs an ascending list without duplicates. For 1, 2, 3, 7, 9, 10 the first run spans
    // indexes 0 to 2 and becomes "1-3"; 9 and 10 differ by one index only and are written singly.
    for (int i = 0; i < adresses.size();) {
        int last = i;
        while (last + 1 < adresses.size() && adresses[last + 1] == adresses[last] + 1)
            ++last;
        if (last - i >= 2) {
            pieces << QStringLiteral("%1-%2").arg(adresses[i]).arg(adresses[last]);
        } else {
            for (int j = i; j <= last; ++j)
                pieces << QString::number(adresses[j]);
        }
        i = last + 1;
    }
    return pieces.join(QStringLiteral(", "));
}

AdressesChoice choose_adresses(const QString& text)
{
    AdressesChoice choice;
    try {
        choice.adresses = parse_adresses(text);
    } catch (const IncorrectAdressTextException& error) {
        choice.refusal = AdressesRefusal{
            QStringLiteral("Ошибка, текст «%1» не является адресом МЗО-И").arg(error.piece), error.message};
        return choice;
    }
    // adresses_in_range is true for an empty list, so emptiness needs its own test. An
    // out-of-range list stays in `adresses` beside its refusal: callers must look at `refusal`
    // first.
    if (choice.adresses.isEmpty())
        choice.refusal =
            AdressesRefusal{QStringLiteral("При старте чтения журнала передан пустой список адресов МЗО-И"),
                            QStringLiteral("Не указаны адреса МЗО-И для чтения")};
    else if (!adresses_in_range(choice.adresses))
        choice.refusal = AdressesRefusal{QStringLiteral("Ошибка, адрес МЗО-И должен быть в диапазоне от 1 до 40"),
                                         QStringLiteral("Адрес МЗО-И должен быть в диапазоне от 1 до 40")};
    return choice;
}
