#pragma once
// Serial ports: the system's list with each port's busy state.
#include <QString>
#include <QStringList>

inline const QString NO_PORT_SELECTED = QStringLiteral("Не выбран");
inline const QString PORT_BUSY_SUFFIX = QStringLiteral("(занят)");
// Names extra device paths to list after the enumerated ports (pseudo-terminals
// are not enumerated by the system), separated by the platform's list separator.
// A relative path is listed as the absolute path it names from the working directory.
inline constexpr char EXTRA_PORTS_ENV[] = "MZO_EXTRA_PORTS";

// True when the port could be opened at this moment; nothing is sent.
bool port_is_usable(const QString& port);
// "Не выбран", then every port in enumeration order, busy ones with "(занят)".
QStringList get_ports();

// The device path for a port name as the list shows it: "ttyUSB0" ->
// "/dev/ttyUSB0", "COM10" -> "\\.\COM10"; a full path stays as it is.
QString port_system_location(const QString& port);
