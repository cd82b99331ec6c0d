#include "device/ports.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

bool port_is_usable(const QString& port)
{
    QSerialPort serial;
    serial.setPortName(port);
    if (!serial.open(QIODevice::ReadWrite))
        return false;
    serial.close();
    return true;
}

QString port_system_location(const QString& port)
{
#ifdef Q_OS_WIN
    if (port.startsWith(QLatin1String("\\\\.\\")) || port.startsWith(QLatin1String("//./")))
        return port;
    // libmodbus opens COM10 and above only through the device namespace.
    return QLatin1String("\\\\.\\") + port;
#else
    if (port.startsWith(QLatin1Char('/')) || port.startsWith(QLatin1String("./"))
        || port.startsWith(QLatin1String("../")))
        return port;
    return QLatin1String("/dev/") + port;
#endif
}

static QString listed_name(const QString& port)
{
    return port_is_usable(port) ? port : port + PORT_BUSY_SUFFIX;
}

QStringList get_ports()
{
    QStringList ports{NO_PORT_SELECTED};
    QStringList system_locations;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports << listed_name(info.portName());
        system_locations << info.systemLocation();
    }
#ifndef Q_OS_WIN
    // Device paths the enumeration does not show (pseudo-terminals). A path
    // that names nothing is no port and is left out. A relative path is made
    // absolute here, against the working directory where it was checked: as
    // given, "ttyMZO" would be test-opened and opened as "/dev/ttyMZO".
    const QString extra = qEnvironmentVariable(EXTRA_PORTS_ENV);
    for (const QString& path : extra.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        const QString location = QDir::cleanPath(QDir::current().absoluteFilePath(path));
        if (system_locations.contains(location) || !QFileInfo::exists(location))
            continue;
        system_locations << location;
        ports << listed_name(location);
    }
#endif
    return ports;
}
