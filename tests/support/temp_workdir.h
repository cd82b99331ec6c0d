#pragma once
// Each test gets its own working directory holding copies of the run-time
// files (messages/, logo/) and no sqlite.db; the previous directory is
// restored afterwards.
#include <QString>
#include <QTemporaryDir>

class TempWorkdir {
public:
    // copy_runtime_files: copy messages/ and logo/ from the source tree.
    explicit TempWorkdir(bool copy_runtime_files = true);
    ~TempWorkdir();
    TempWorkdir(const TempWorkdir&) = delete;
    TempWorkdir& operator=(const TempWorkdir&) = delete;

    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const { return dir_.filePath(relative); }
    // Writes `bytes` to a file below the directory, creating folders.
    void write_file(const QString& relative, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Path of a file in the source tree.
QString source_path(const QString& relative);

