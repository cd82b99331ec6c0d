/*
 * Builds the program's spdlog logger and passes messages to it. The config_logs() overloads end in
 * one that creates the directory, opens the log file and installs a logger with one or two sinks
 * as spdlog's default. The log functions go through write_record(), which converts the text and
 * hands it to that default logger. config_logs() therefore has to run first: until then the
 * records go to whatever default logger spdlog has.
 */
#include "log/logs_configs.h"

#include "log/log_file_sink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <stdexcept>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_WIN
// LogFileSink opens its file without QIODevice::Text, so Qt translates no line ends there and the
// formatter has to supply the platform's own.
constexpr char LINE_END[] = "\r\n";
#else
constexpr char LINE_END[] = "\n";
#endif

// Level names as the records show them.
class LevelNameFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override
    {
        const spdlog::string_view_t name = level_name(msg.level);
        dest.append(name.data(), name.data() + name.size());
    }
    // spdlog clones the formatter for the sinks, and the clone of a pattern formatter asks its
    // custom flags for copies in turn.
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelNameFlag>(); }

private:
    static spdlog::string_view_t level_name(spdlog::level::level_enum level)
    {
        switch (level) {
        case spdlog::level::trace: return "TRACE";
        case spdlog::level::debug: return "DEBUG";
        case spdlog::level::info: return "INFO";
        case spdlog::level::warn: return "WARNING";
        case spdlog::level::err: return "ERROR";
        case spdlog::level::critical: return "CRITICAL";
        // Any other level gives an empty name, so its record shows "[]".
        default: return "";
        }
    }
};

std::unique_ptr<spdlog::formatter> make_record_formatter()
{
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local,
                                                                 std::string(LINE_END));
    // The flag has to be added before set_pattern(), which compiles the pattern at once and looks
    // up '*' among the flags known by then.
    formatter->add_flag<LevelNameFlag>('*').set_pattern(LOG_FORMAT);
    return formatter;
}

// Line breaks inside a message get the platform's line end too.
std::string message_bytes(const QString& message)
{
#ifdef Q_OS_WIN
    QString text = message;
    // Pairs are first reduced to '\n', so that an existing "\r\n" does not become "\r\r\n":
    // "a\r\nb\nc" turns into "a\nb\nc", then into "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toStdString();
#else
    return message.toStdString();
#endif
}

void write_record(spdlog::level::level_enum level, const QString& message)
{
    // Passed on as a string view, the text is taken as it stands: braces in a message are not read
    // as format fields.
    const std::string text = message_bytes(message);
    // The logger catches a failing output itself; logging never throws.
    spdlog::default_logger_raw()->log(level, spdlog::string_view_t(text));
}

}  // namespace

QString program_directory()
{
#if defined(Q_OS_WIN)
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            throw std::runtime_error("GetModuleFileNameW failed");
        // A path that does not fit is cut off and the buffer's size returned, so only a smaller
        // length is a whole path. Otherwise the buffer doubles, from 260 to 520 characters and so
        // on.
        if (length < buffer.size())
            return QFileInfo(QString::fromWCharArray(buffer.data(), static_cast<int>(length))).absolutePath();
        buffer.resize(buffer.size() * 2);
    }
#elif defined(Q_OS_LINUX)
    // canonicalFilePath() follows the link and returns an empty string when its target no longer
    // exists, for instance after the executable was deleted.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (executable.isEmpty())
        throw std::runtime_error("/proc/self/exe cannot be resolved");
    return QFileInfo(executable).absolutePath();
#else
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    throw std::runtime_error("the program's directory is unknown before the application object exists");
#endif
}

void config_logs(LogEcho echo)
{
    config_logs(QDir(program_directory()).filePath(QStringLiteral("logs")), LOG_MAX_BYTES, echo);
}

void config_logs(const QString& log_dir, long long max_bytes, LogEcho echo)
{
    // Only the last level is created: a missing parent is a failure.
    if (!QFileInfo(log_dir).isDir() && !QDir().mkdir(log_dir))
        throw std::runtime_error(QStringLiteral("не удаётся создать каталог журнала %1").arg(log_dir).toStdString());

    // The sink opens the file in its constructor and throws on failure. The new logger is
    // installed only at the end, so the previous default logger then stays in place.
    auto file_sink = std::make_shared<LogFileSink>(QDir(log_dir).filePath(QStringLiteral("mzo.log")), max_bytes,
                                                   LOG_BACKUP_COUNT);
    std::vector<spdlog::sink_ptr> sinks{std::move(file_sink)};
    if (echo == LogEcho::error_stream)
        sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    auto logger = std::make_shared<spdlog::logger>("mzo", sinks.begin(), sinks.end());
    // This reaches the sinks the logger already holds, so they have to be in the list before it.
    logger->set_formatter(make_record_formatter());
    logger->set_level(spdlog::level::info);
    spdlog::set_default_logger(std::move(logger));
}

void log_info(const QString& message)
{
    write_record(spdlog::level::info, message);
}

void log_warning(const QString& message)
{
    write_record(spdlog::level::warn, message);
}

void log_error(const QString& message)
{
    write_record(spdlog::level::err, message);
}
