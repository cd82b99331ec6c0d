#pragma once
// The command line of mzo-read:
//   mzo-read --port PORT --units TEXT --out FILE [--db FILE] [--messages DIR] [--no-archive] [--trace]
//   mzo-read --port PORT --scan [--units TEXT] [--timeout MS] [--trace]
//   mzo-read --help
// An option's value follows it as the next argument or after "=".
#include "workers/line_scan_worker.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <stdexcept>

inline constexpr int MIN_SCAN_TIMEOUT_MS = 10;
inline constexpr int MAX_SCAN_TIMEOUT_MS = 10000;
inline const QString DEFAULT_SCAN_UNITS = QStringLiteral("1-40");
inline const QString DEFAULT_MESSAGES_DIR = QStringLiteral("messages");

struct ReadArguments {
    bool help = false;
    bool scan = false;
    bool trace = false;  // every exchange on the line to the error stream
    bool no_archive = false;  // the run is not kept in the archive
    QString port;
    QString units;  // as typed; read by choose_adresses
    QString out;
    QString db;     // empty: a store of the program's own in a temporary folder
    QString messages_dir = DEFAULT_MESSAGES_DIR;
    std::chrono::milliseconds timeout = DEFAULT_SCAN_TIMEOUT;
};

// A command line that cannot be run; what() (UTF-8) names the argument.
class ArgumentError : public std::runtime_error {
public:
    explicit ArgumentError(const QString& text) : std::runtime_error(text.toStdString()), message(text) {}
    const QString message;
};

// `arguments` without the program's name. Throws ArgumentError.
ReadArguments parse_read_arguments(const QStringList& arguments);
