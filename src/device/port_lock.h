#pragma once
// The lock file by which serial-port users on Unix (QSerialPort among them)
// tell each other that a device is taken.
#include <QString>

// Path of the "LCK..<name>" file for a device path, in the first usable lock
// directory; empty when no lock directory can be used.
QString serial_port_lock_file_path(const QString& system_location);
