// Fuzz target: the address parser (parse_adresses). The input is the typed
// text as UTF-8; the address field lets through only digits, ",", "/", "-"
// and spaces, but the parser must take any text. The only failure allowed is
// IncorrectAdressTextException.
#include "core/adresses.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    try {
        const QList<int> adresses = parse_adresses(text);
        for (int i = 0; i < adresses.size(); ++i) {
            fuzz_require(adresses.at(i) >= 0, "no address is negative (\"-\" only separates)");
            fuzz_require(i == 0 || adresses.at(i - 1) < adresses.at(i), "ascending without repeats");
        }
    } catch (const IncorrectAdressTextException& error) {
        fuzz_require(text.split(QLatin1Char(' ')).contains(error.piece), "the refused piece is one of the typed pieces");
    }
    return 0;
}
