#pragma once
// The activity log: "logs/mzo.log" beside the program plus the standard error
// stream, one record layout for both.
#include <QString>

inline constexpr char LOG_FORMAT[] = "\"%d.%m.%Y %H:%M:%S - [%l] - %v\"";
inline constexpr char DT_FORMAT[] = "%d.%m.%Y %H:%M:%S";
inline constexpr long long LOG_MAX_BYTES = 8388608;
inline constexpr int LOG_BACKUP_COUNT = 5;

// Configures logging into `<program dir>/logs/mzo.log`. Throws on failure.
void config_logs();
// The same with an explicit log directory (created when missing).
void config_logs(const QString& log_dir);

void log_info(const QString& message);
void log_warning(const QString& message);
void log_error(const QString& message);
