#pragma once
// What files hold, read back by tests; a missing file reads as empty.
#include <QByteArray>
#include <QString>
#include <QStringList>

QByteArray read_bytes(const QString& path);
QString read_text(const QString& path);  // UTF-8

// The records of the activity log at `path`, each as "[LEVEL] - message"
// (the time and the quotes around the record removed).
QStringList log_records(const QString& path);
