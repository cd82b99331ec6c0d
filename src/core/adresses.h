#pragma once
// Unit addresses as the user types them: a list and ranges ("1, 3, 7, 9-13").
#include "core/exceptions.h"

#include <QList>
#include <QString>

#include <optional>

inline constexpr int MIN_MZO_ADRESS = 1;
inline constexpr int MAX_MZO_ADRESS = 40;

// How to write addresses; the address dialog's tooltip and its error message.
inline const QString ADRESSES_HINT =
    QStringLiteral("Введите адреса через запятую или укажите диапазон (1, 3, 7, 9-13)");

// A piece of the typed text that gives no address: not a whole number once
// its commas are removed and it is split at "-" ("1/3", "1.3", "(5)").
// `message` is the finished text for the user.
class IncorrectAdressTextException : public MZOReadingError {
public:
    explicit IncorrectAdressTextException(QString piece_text);
    const char* kind() const noexcept override { return "IncorrectAdressTextException"; }

    QString piece;  // the piece as typed, commas included
};

// Parses typed addresses into ascending distinct numbers:
//  - the text is split at every single space; two spaces give an empty piece;
//  - commas are removed from each piece ("1,3" gives 13);
//  - a piece of digits only is one address ("007" gives 7);
//  - any other piece is split at "-" and its empty parts dropped; each part
//    is read as read_whole_number reads it ("+5" and a tab around it pass);
//    the numbers give every integer from the smallest to the largest ("13-9"
//    and "1-3-7" are ranges, "-5" gives 5); no part left gives nothing;
//  - digits too large for an int give the largest int, which the range
//    check refuses like any other address out of range.
// A range reaching past MAX_MZO_ADRESS lists its numbers only up to
// MAX_MZO_ADRESS + 1, and then its upper end: such a list is refused as out
// of range anyway, and "1-2000000000" must not fill the memory.
// Throws IncorrectAdressTextException for the first piece that gives no address.
QList<int> parse_adresses(const QString& text);

// Ascending distinct addresses written as a user types them, a run of three
// or more as a range: {1, 2, 3, 7, 9, 10} gives "1-3, 7, 9, 10". The parser
// reads it back to the same list.
QString adresses_list_text(const QList<int>& adresses);

// True when every address lies within MIN_MZO_ADRESS..MAX_MZO_ADRESS.
bool adresses_in_range(const QList<int>& adresses);

// Why a typed address list is not read: the warning for the activity log and
// the message for the user.
struct AdressesRefusal {
    QString log_text;
    QString message;
};

// A typed address list as every reader of it takes it: the addresses, or
// the refusal of the first fault found (a piece that is no address, no
// address at all, an address outside MIN_MZO_ADRESS..MAX_MZO_ADRESS).
struct AdressesChoice {
    QList<int> adresses;
    std::optional<AdressesRefusal> refusal;
};
AdressesChoice choose_adresses(const QString& text);
