// Fuzz target: the message-file loader (add_message_file_entries, the parser
// behind get_codes_dictionary). The input is both files' bytes, the PVN file
// first, split at the first 0xFF byte (a byte that valid UTF-8 never holds);
// without one the whole input is the PVN file and the MZO file is empty.
// The only failures allowed are the loader's own two kinds.
#include "core/events_codes.h"
#include "core/exceptions.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const int separator = input.indexOf('\xFF');
    const QByteArray pvn = separator < 0 ? input : input.left(separator);
    const QByteArray mzo = separator < 0 ? QByteArray() : input.mid(separator + 1);

    CodesDictionary dictionary;
    try {
        add_message_file_entries(pvn, PVN_MESSAGES_FILE, dictionary);
        add_message_file_entries(mzo, MZO_MESSAGES_FILE, dictionary);
        // Both files had at least one line, and each line gave an entry.
        fuzz_require(!dictionary.isEmpty(), "two loaded files give entries");
        for (const auto& [description, colour] : dictionary) {
            fuzz_require(!colour.isEmpty(), "every entry has a colour name");
            fuzz_require(!description.contains(QLatin1Char('\n')) && !description.contains(QLatin1Char('\r')),
                         "a description ends at its line end");
        }
    } catch (const IncorrectMessageFileException&) {
        // Missing parts, a code that is no number, an unknown colour, an empty file.
    } catch (const MessageFileFormatError&) {
        // Not UTF-8, or a line that cannot be cut at spaces.
    }
    return 0;
}
