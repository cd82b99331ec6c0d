#include "log/log_file_sink.h"

#include <QFileInfo>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace {

void report(const QString& line)
{
    const QByteArray text = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
}

void report_lost_record(const QString& path, const QString& reason)
{
    report(QStringLiteral("Запись журнала %1 потеряна: %2").arg(path, reason));
}

// The same bytes or characters that QFile uses for the name.
std::filesystem::path fs_path(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Moves the plain file `from` to the free name `to`; returns the failure
// text, empty on success. A bare rename: QFile::rename falls back to copying
// the whole file, which every record would repeat while another program
// holds the log open. Anything but a plain file under a log name (a
// directory) is left alone.
QString move_file(const QString& from, const QString& to)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(fs_path(from), error))
        return QStringLiteral("%1 отсутствует или не является файлом").arg(from);
    if (std::filesystem::exists(std::filesystem::symlink_status(fs_path(to), error)))
        return QStringLiteral("%1 уже существует").arg(to);
    std::filesystem::rename(fs_path(from), fs_path(to), error);
    if (error)
        return QStringLiteral("%1 не удалось переименовать в %2: %3")
            .arg(from, to, QString::fromLocal8Bit(error.message().c_str()));
    return {};
}

}  // namespace

LogFileSink::LogFileSink(QString path, long long max_bytes, int backup_count)
    : path_(std::move(path)), max_bytes_(max_bytes), backup_count_(backup_count)
{
    if (!open_for_append())
        throw std::runtime_error(QStringLiteral("не удаётся открыть файл журнала %1: %2")
                                     .arg(path_, file_.errorString())
                                     .toStdString());
}

QString LogFileSink::backup_name(int number) const
{
    return path_ + QLatin1Char('.') + QString::number(number);
}

bool LogFileSink::open_for_append()
{
    file_.setFileName(path_);
    // Unbuffered: every record reaches the system as soon as it is written,
    // so nothing is lost when the process ends abruptly.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    size_ = file_.size();
    return true;
}

QString LogFileSink::move_files_up() const
{
    // Backup count + 1 exists only between the moves and the deletion below,
    // or when a roll-over was cut short: it was due for deletion anyway.
    const QString surplus = backup_name(backup_count_ + 1);
    if (QFileInfo::exists(surplus) && !QFile::remove(surplus))
        return QStringLiteral("%1 не удалось удалить").arg(surplus);

    std::vector<std::pair<QString, QString>> moved;
    for (int number = backup_count_; number >= 0; --number) {
        const QString from = number == 0 ? path_ : backup_name(number);
        if (number > 0 && !QFileInfo::exists(from))
            continue;
        const QString to = backup_name(number + 1);
        const QString failure = move_file(from, to);
        if (!failure.isEmpty()) {
            // Undone newest first, so that every file is back under its own name.
            for (auto move = moved.rbegin(); move != moved.rend(); ++move)
                move_file(move->second, move->first);
            return failure;
        }
        moved.emplace_back(from, to);
    }
    QFile::remove(surplus);
    return {};
}

bool LogFileSink::roll_over()
{
    file_.close();
    const QString failure = move_files_up();
    // After a failure this reopens the current file: the records go on there.
    if (!open_for_append()) {
        report_lost_record(path_, file_.errorString());
        return false;
    }
    if (failure.isEmpty()) {
        roll_over_failure_reported_ = false;
    } else if (!roll_over_failure_reported_) {
        // Every later record tries again; one report is enough.
        report(QStringLiteral("Файл журнала %1 не удалось сменить (%2); записи продолжают писаться в него")
                   .arg(path_, failure));
        roll_over_failure_reported_ = true;
    }
    return true;
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& msg)
{
    try {
        spdlog::memory_buf_t record;
        formatter_->format(msg, record);
        const auto length = static_cast<long long>(record.size());

        if (!file_.isOpen() && !open_for_append()) {
            report_lost_record(path_, file_.errorString());
            return;
        }
        // An empty file is never rolled: a single oversized record would
        // otherwise only push an older backup out.
        if (size_ > 0 && size_ + length >= max_bytes_ && !roll_over())
            return;

        const qint64 written = file_.write(record.data(), length);
        if (written > 0)
            size_ += written;
        if (written != length)
            report_lost_record(path_, file_.errorString());
    } catch (const std::exception& e) {
        report_lost_record(path_, QString::fromUtf8(e.what()));
    } catch (...) {
        report_lost_record(path_, QStringLiteral("неизвестная ошибка"));
    }
}

void LogFileSink::flush_()
{
    file_.flush();
}
