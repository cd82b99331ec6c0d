#pragma once
// Export files as the program writes them, for import tests.
#include <QByteArray>
#include <QList>

// A data line without its line end: the given fields, date and time fields
// 2023.05.01 and 10:00:00 whatever field 1 holds (the import ignores them),
// ПВН 2, АУ 3, channel 4 and the description "Пожар".
QByteArray export_line(qint64 number, const char* mzo = "1", const char* code = "3",
                       const char* date_time = "2023.05.01 10:00:00", const char* param = "0");

// The header and the lines given, CR LF after each.
QByteArray export_file(const QList<QByteArray>& lines);

// The header and `count` lines numbered from 1.
QByteArray numbered_export_file(int count);
