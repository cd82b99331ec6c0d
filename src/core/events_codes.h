#pragma once
// The message files and the event-code dictionary built from them.
#include <QMap>
#include <QPair>
#include <QString>

#include <memory>
#include <stdexcept>

// Event code -> (description, colour name as written in the file).
using CodesDictionary = QMap<qint64, QPair<QString, QString>>;

inline const QString PVN_MESSAGES_FILE = QStringLiteral("messages/PVN_Messages.txt");
inline const QString MZO_MESSAGES_FILE = QStringLiteral("messages/MZO_Messages.txt");

// A message file that cannot be read as text at all (not valid UTF-8) or a
// line that cannot be cut into its parts. Not an IncorrectMessageFileException:
// at start-up it goes to the critical-error handler.
class MessageFileFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads both message files relative to the working directory, PVN first.
// Throws IncorrectMessageFileException (with one of the five messages) or
// MessageFileFormatError; never returns part of a dictionary.
CodesDictionary get_codes_dictionary();

// The two loads made before logging exists: one for the store's descriptions,
// one for the table's row colours. A failed load is empty and has printed
// "ошибка" to the standard output.
struct StartupDictionaries {
    std::shared_ptr<const CodesDictionary> store;
    std::shared_ptr<const CodesDictionary> table;
};
StartupDictionaries load_startup_dictionaries();
