#include "device/port_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

// Same directories, order and naming as QSerialPort on Unix, so that a port
// held by our client is seen as taken by every test-open.
QString serial_port_lock_file_path(const QString& system_location)
{
    const QStringList lock_directories{
        QStringLiteral("/var/lock"),        QStringLiteral("/etc/locks"),
        QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"),
        QStringLiteral("/tmp"),             QStringLiteral("/var/tmp"),
        QStringLiteral("/var/lock/lockdev"), QStringLiteral("/run/lock"),
        QStandardPaths::writableLocation(QStandardPaths::TempLocation)};

    QString name = system_location.startsWith(QLatin1String("/dev/")) ? system_location.mid(5)
                                                                       : system_location;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString file_name = QLatin1String("/LCK..") + name;

    for (const QString& directory : lock_directories) {
        const QString path = directory + file_name;
        const QFileInfo info(directory);
        if (info.isReadable() && (QFile::exists(path) || info.isWritable()))
            return path;
    }
    return {};
}
