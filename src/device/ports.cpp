#include "device/ports.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <QSerialPort>
#include <QSerialPortInfo>
#endif

namespace {

struct EnumeratedPort {
    QString name;
    QString system_location;
};

}  // namespace

#ifdef Q_OS_WIN
// Windows: the Win32 API itself, as there is no Qt Serial Port here.

bool port_is_usable(const QString& port)
{
    const std::wstring location = port_system_location(port).toStdWString();
    const HANDLE handle = CreateFileW(location.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

// "COM2" before "COM12": the name's text, then its number.
static bool in_natural_order(const QString& a, const QString& b)
{
    static const QRegularExpression trailing_number(QStringLiteral("^(.*?)(\\d*)$"));
    const QRegularExpressionMatch ma = trailing_number.match(a);
    const QRegularExpressionMatch mb = trailing_number.match(b);
    if (ma.captured(1) != mb.captured(1))
        return ma.captured(1) < mb.captured(1);
    return ma.captured(2).toULongLong() < mb.captured(2).toULongLong();
}

// The ports serial drivers register (value data such as "COM5").
static QList<EnumeratedPort> enumerated_ports()
{
    QStringList names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                      &key)
        == ERROR_SUCCESS) {
        for (DWORD index = 0;; ++index) {
            wchar_t value_name[256];
            DWORD value_name_length = DWORD(std::size(value_name));
            wchar_t data[256] = {};
            DWORD data_size = sizeof(data) - sizeof(wchar_t);
            DWORD type = 0;
            const LONG status = RegEnumValueW(key, index, value_name, &value_name_length, nullptr,
                                              &type, reinterpret_cast<BYTE*>(data), &data_size);
            if (status == ERROR_NO_MORE_ITEMS)
                break;
            if (status != ERROR_SUCCESS || type != REG_SZ)
                continue;
            const QString name = QString::fromWCharArray(data).trimmed();
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
        RegCloseKey(key);
    }
    std::sort(names.begin(), names.end(), in_natural_order);
    QList<EnumeratedPort> ports;
    for (const QString& name : names)
        ports << EnumeratedPort{name, port_system_location(name)};
    return ports;
}

#else

bool port_is_usable(const QString& port)
{
    QSerialPort serial;
    serial.setPortName(port);
    if (!serial.open(QIODevice::ReadWrite))
        return false;
    serial.close();
    return true;
}

static QList<EnumeratedPort> enumerated_ports()
{
    QList<EnumeratedPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports << EnumeratedPort{info.portName(), info.systemLocation()};
    return ports;
}

#endif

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
    for (const EnumeratedPort& port : enumerated_ports()) {
        ports << listed_name(port.name);
        system_locations << port.system_location;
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
