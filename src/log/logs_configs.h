#pragma once
// The activity log: "logs/mzo.log" beside the program plus the standard error
// stream, one record layout for both.
#include <QString>

// "%*" is our own flag: the level name in capitals (INFO, WARNING, ERROR);
// spdlog's own level flags give lower-case or shortened names.
inline constexpr char LOG_FORMAT[] = "\"%d.%m.%Y %H:%M:%S - [%*] - %v\"";
inline constexpr char DT_FORMAT[] = "%d.%m.%Y %H:%M:%S";
inline constexpr long long LOG_MAX_BYTES = 8388608;
inline constexpr int LOG_BACKUP_COUNT = 5;

// Whether the records go to the standard error stream as well as to the file.
// A program that prints its own progress there keeps them to the file.
enum class LogEcho { error_stream, none };

// Configures logging into `<program dir>/logs/mzo.log`. Throws on failure.
void config_logs(LogEcho echo = LogEcho::error_stream);
// The same with an explicit log directory (created when missing, only its
// last level) and roll-over limit.
void config_logs(const QString& log_dir, long long max_bytes = LOG_MAX_BYTES, LogEcho echo = LogEcho::error_stream);

// Directory that holds the running program's executable, found without the
// application object (logging is configured before it exists). Throws when
// the platform cannot tell.
QString program_directory();

void log_info(const QString& message);
void log_warning(const QString& message);
void log_error(const QString& message);
