#pragma once
// The log file with its size roll-over: before a record is written, if the
// file's size plus the record would reach the limit, the file becomes backup 1
// (older backups move up, the oldest beyond the count is deleted) and the
// record starts a new file.
#include <QFile>
#include <QString>

#include <spdlog/sinks/base_sink.h>

#include <mutex>

class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Opens `path` for appending (creating it). Throws std::runtime_error when
    // it cannot be opened.
    LogFileSink(QString path, long long max_bytes, int backup_count);

    const QString& path() const { return path_; }

protected:
    // Never throws: a record that cannot be written is lost and the failure
    // is reported on the standard error stream.
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    QString backup_name(int number) const;
    // Closes the file, moves the files up and opens a new empty file. When a
    // move fails, every file stays where it was and the current file is
    // reopened; the failure is reported once until a roll-over succeeds.
    // Returns false (after reporting) only when no file could be opened.
    bool roll_over();
    // Every file moves up one number ("mzo.log" becomes backup 1), then the
    // backup pushed past the count is deleted. Returns the failure text, empty
    // on success.
    QString move_files_up() const;
    bool open_for_append();

    QString path_;
    long long max_bytes_;
    int backup_count_;
    QFile file_;
    long long size_ = 0;
    bool roll_over_failure_reported_ = false;
};
