#pragma once
// The message files and the event-code dictionary built from them.
#include <QByteArray>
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
// line that cannot be cut into its parts (a tab between them). Not an
// IncorrectMessageFileException, whose five texts are fixed; its text names
// the file and the line too, and the start-up check shows it in the same box.
class MessageFileFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads both message files relative to the working directory, PVN first.
// Throws IncorrectMessageFileException (with one of the five messages) or
// MessageFileFormatError; never returns part of a dictionary.
CodesDictionary get_codes_dictionary();
// The same from the folder `messages_dir` ("messages" gives the files above);
// the messages quote the files as `messages_dir`/<file name>.
CodesDictionary get_codes_dictionary(const QString& messages_dir);

// What the user is told when a message file is refused: `message` (an
// IncorrectMessageFileException's) and how to go on.
QString message_file_failure_text(const QString& message);

// Adds the entries of one message file, given as its bytes, to `dictionary`;
// `txt_file` is the name that the messages quote. Fails as
// get_codes_dictionary does for that file (an empty file included), and may
// have added some of the file's entries when it fails.
void add_message_file_entries(const QByteArray& contents, const QString& txt_file,
                              CodesDictionary& dictionary);

// The two loads made before logging exists: one for the store's descriptions,
// one for the table's row colours. A failed load is empty and has printed
// "ошибка" to the standard output.
struct StartupDictionaries {
    std::shared_ptr<const CodesDictionary> store;
    std::shared_ptr<const CodesDictionary> table;
};
StartupDictionaries load_startup_dictionaries();
