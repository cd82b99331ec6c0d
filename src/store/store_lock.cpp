#include "store/store_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

namespace {

// The lock file's host name as the system's lock files write it: Windows
// gives its computer name (upper case, at most 15 characters), Unix its host
// name.
bool names_this_computer(const QString& hostname)
{
    const QString here = QSysInfo::machineHostName();
    return !hostname.isEmpty() &&
           (hostname.compare(here, Qt::CaseInsensitive) == 0 ||
            (hostname.size() == 15 && here.startsWith(hostname, Qt::CaseInsensitive)));
}

}  // namespace

StoreLock::StoreLock(const QString& store_path)
    : store_path_(store_path), lock_file_(store_path + QStringLiteral(".lock")), lock_(lock_file_)
{
    // Held for the program's whole life: age says nothing about a holder.
    // Staleness is decided by the holder's process (and the computer's boot)
    // alone, which QLockFile checks when the file's host is this computer.
    lock_.setStaleLockTime(0);
}

bool StoreLock::try_lock()
{
    if (lock_.tryLock(0))
        return true;
    // A lock file that names this very process was left by a copy that was
    // killed, and the system has given its process id to us: Wine hands out
    // the same small ids on every start, Windows may do so after a restart.
    // QLockFile sees a live holder in it; we have not taken the lock yet.
    qint64 pid = 0;
    QString hostname, appname;
    if (lock_.error() == QLockFile::LockFailedError && lock_.getLockInfo(&pid, &hostname, &appname) &&
        pid == QCoreApplication::applicationPid() && names_this_computer(hostname) && lock_.removeStaleLockFile())
        return lock_.tryLock(0);
    return false;
}

std::optional<StoreLockHolder> StoreLock::holder() const
{
    if (lock_.error() != QLockFile::LockFailedError)
        return std::nullopt;
    StoreLockHolder holder;
    if (!lock_.getLockInfo(&holder.pid, &holder.hostname, &holder.appname))
        return std::nullopt;
    return holder;
}

QString StoreLock::failure_text() const
{
    const QString db_file = QDir::toNativeSeparators(QFileInfo(store_path_).absoluteFilePath());
    const QString folder = QDir::toNativeSeparators(QFileInfo(store_path_).absolutePath());
    const QString lock_file = QDir::toNativeSeparators(QFileInfo(lock_file_).absoluteFilePath());
    if (const std::optional<StoreLockHolder> h = holder()) {
        const QString process = QStringLiteral("процесс %1%2, компьютер %3")
                                    .arg(h->pid)
                                    .arg(h->appname.isEmpty() ? QString() : QStringLiteral(" «%1»").arg(h->appname),
                                         h->hostname.isEmpty() ? QStringLiteral("неизвестен") : h->hostname);
        return QStringLiteral("Программа уже запущена в папке \"%1\" (%2). Работайте в уже открытом окне "
                              "программы. Вторая копия закрывается, база данных \"%3\" не изменена.")
            .arg(folder, process, db_file);
    }
    switch (lock_.error()) {
    case QLockFile::LockFailedError:
        return QStringLiteral("Программа уже запущена в папке \"%1\". Работайте в уже открытом окне программы. "
                              "Вторая копия закрывается, база данных \"%2\" не изменена.")
            .arg(folder, db_file);
    case QLockFile::PermissionError:
        return QStringLiteral("Не удаётся создать файл \"%1\": папка \"%2\" недоступна для записи. Запустите "
                              "программу из папки, в которую разрешена запись.")
            .arg(lock_file, folder);
    default:
        return QStringLiteral("Не удаётся создать файл \"%1\" (нет места на диске или диск недоступен). "
                              "Освободите место на диске и запустите программу снова.")
            .arg(lock_file);
    }
}
