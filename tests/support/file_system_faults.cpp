/*
 * Brings about the conditions under which writes fail: a full disk, and a file or folder that may
 * only be read. On Linux this takes mounts and the immutable flag, which need privileges;
 * elsewhere nothing is set up and `why_not` says so. The constructors record what succeeded and
 * the destructors undo just that, so a guard must outlive the work done under it.
 */
#include "support/file_system_faults.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Reads errno, so it has to be called before any other system call, clean-up included, can
// overwrite it.
QString error_text(const char* what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// A read-only bind mount of `path` on itself (a file or a folder).
bool bind_read_only(const QString& path, QString& why_not)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0) {
        why_not = error_text("bind mount");
        return false;
    }
    // A second step, because the kernel ignores the read-only flag on the first bind. If it fails,
    // the writable bind is taken off again so that no mount is left behind.
    if (::mount(nullptr, native.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        why_not = error_text("read-only remount");
        ::umount2(native.constData(), MNT_DETACH);
        return false;
    }
    return true;
}

// Sets or clears the immutable flag; false when the file system or the
// process's privileges do not allow it.
bool set_immutable(const QString& file, bool on, QString& why_not)
{
    // Opening for reading is enough for these requests, and an immutable file could not be opened
    // for writing to clear its flag.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    if (fd < 0) {
        why_not = error_text("open");
        return false;
    }
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Changes this one bit and keeps the file's other flags as they were read.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!ok)
        why_not = error_text("immutable flag");
    ::close(fd);
    return ok;
}

}  // namespace

SmallFileSystem::SmallFileSystem(const QString& dir, qint64 bytes) : dir_(dir)
{
    // The mount point has to exist first. For 256 KiB the option below reads "size=262144".
    QDir().mkpath(dir);
    const QByteArray options = "size=" + QByteArray::number(bytes);
    mounted_ = ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options.constData()) == 0;
    if (!mounted_)
        why_not = error_text("mount tmpfs");
}

SmallFileSystem::~SmallFileSystem()
{
    // Detaching works even while files in it are still open; the mount then goes when the last one
    // closes.
    if (mounted_)
        ::umount2(QFile::encodeName(dir_).constData(), MNT_DETACH);
}

bool SmallFileSystem::fill()
{
    QFile filler(QDir(dir_).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray block(4096, 'x');
    // Flushed after each block, because QFile would otherwise keep the bytes in its buffer and
    // report success on a full disk. The loop ends at the first block that does not fit.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    return true;
}

void SmallFileSystem::free_space()
{
    QFile::remove(QDir(dir_).filePath(QStringLiteral("filler")));
}

ReadOnlyFile::ReadOnlyFile(const QString& file) : file_(file)
{
    // The flag is tried first and the bind mount only if that fails. `why_not` keeps the first
    // reason even when the mount then works, so a text in it does not by itself mean failure.
    immutable_ = set_immutable(file, true, why_not);
    if (!immutable_) {
        QString bind_why_not;
        bind_mounted_ = bind_read_only(file, bind_why_not);
        if (!bind_mounted_)
            why_not += QStringLiteral("; ") + bind_why_not;
    }
}

ReadOnlyFile::~ReadOnlyFile()
{
    QString ignored;
    // An immutable file cannot be deleted, so the flag has to go before its folder is cleared
    // away.
    if (immutable_)
        set_immutable(file_, false, ignored);
    if (bind_mounted_)
        ::umount2(QFile::encodeName(file_).constData(), MNT_DETACH);
}

ReadOnlyFolder::ReadOnlyFolder(const QString& dir) : dir_(dir)
{
    mounted_ = bind_read_only(dir, why_not);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (mounted_)
        ::umount2(QFile::encodeName(dir_).constData(), MNT_DETACH);
}

#else  // no way to make these here

SmallFileSystem::SmallFileSystem(const QString& dir, qint64) : why_not(QStringLiteral("Linux only")), dir_(dir) {}
SmallFileSystem::~SmallFileSystem() = default;
// False, as there is no disk to fill.
bool SmallFileSystem::fill() { return false; }
void SmallFileSystem::free_space() {}
ReadOnlyFile::ReadOnlyFile(const QString& file) : why_not(QStringLiteral("Linux only")), file_(file) {}
ReadOnlyFile::~ReadOnlyFile() = default;
ReadOnlyFolder::ReadOnlyFolder(const QString& dir) : why_not(QStringLiteral("Linux only")), dir_(dir) {}
ReadOnlyFolder::~ReadOnlyFolder() = default;

#endif
