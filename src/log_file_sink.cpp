#include "log_file_sink.h"

#include <QFileInfo>

#include <cstdio>
#include <stdexcept>

namespace {

void report_lost_record(const QString& path, const QString& reason)
{
    const QByteArray text = QStringLiteral("Запись журнала %1 потеряна: %2\n").arg(path, reason).toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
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

bool LogFileSink::roll_over()
{
    file_.close();
    QFile::remove(backup_name(backup_count_));
    for (int number = backup_count_ - 1; number >= 1; --number) {
        if (QFileInfo::exists(backup_name(number))) {
            QFile::remove(backup_name(number + 1));
            QFile::rename(backup_name(number), backup_name(number + 1));
        }
    }
    QFile::remove(backup_name(1));
    const bool renamed = QFile::rename(path_, backup_name(1));
    const bool opened = open_for_append();
    if (!renamed) {
        // Most likely the file is locked by another program: keep writing to
        // it later, but this record is lost.
        report_lost_record(path_, QStringLiteral("файл не удалось переименовать в %1").arg(backup_name(1)));
        return false;
    }
    if (!opened) {
        report_lost_record(path_, file_.errorString());
        return false;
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
