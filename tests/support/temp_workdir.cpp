/*
 * Makes a temporary directory, fills it on request from the source tree and makes it the process's
 * current directory until destruction. The current directory is shared by the whole process, so
 * nested objects must end in reverse order.
 */
#include "support/temp_workdir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

QString source_path(const QString& relative)
{
    return QDir(QStringLiteral(MZO_SOURCE_DIR)).filePath(relative);
}

static void copy_tree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    // Without the subdirectories flag only files directly in `from` are copied.
    QDirIterator it(from, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QString target = QDir(to).filePath(it.fileName());
        // QFile::copy refuses to overwrite an existing file.
        QFile::remove(target);
        if (!QFile::copy(it.filePath(), target))
            throw std::runtime_error("cannot copy " + it.filePath().toStdString());
    }
}

TempWorkdir::TempWorkdir(bool copy_runtime_files) : previous_(QDir::currentPath())
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary directory");
    if (copy_runtime_files) {
        copy_tree(source_path("messages"), dir_.filePath("messages"));
        copy_tree(source_path("logo"), dir_.filePath("logo"));
    }
    QDir::setCurrent(dir_.path());
}

TempWorkdir::~TempWorkdir()
{
    // Runs before `dir_` is destroyed, so the directory is no longer the current one when it is
    // removed.
    QDir::setCurrent(previous_);
}

void TempWorkdir::write_file(const QString& relative, const QByteArray& bytes) const
{
    const QString target = dir_.filePath(relative);
    // QFile creates no folders: for "a/b.txt", "a" has to exist first.
    QDir().mkpath(QFileInfo(target).path());
    QFile f(target);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + target.toStdString());
}
