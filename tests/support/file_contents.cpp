/*
 * Reads files whole and cuts activity log lines down to records that tests can compare.
 */
#include "support/file_contents.h"

#include "core/text_lines.h"

#include <QFile>

QByteArray read_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString read_text(const QString& path)
{
    return QString::fromUtf8(read_bytes(path));
}

QStringList log_records(const QString& path)
{
    QStringList records;
    for (const QByteArray& bytes : split_lines(read_bytes(path))) {
        const QString line = QString::fromUtf8(bytes);
        // Lines without this mark are left out. Adding 3 passes over " - " and keeps the bracket;
        // chopped(1) drops the closing quote.
        const int start = line.indexOf(QStringLiteral(" - ["));
        if (start >= 0)
            records << line.mid(start + 3).chopped(1);
    }
    return records;
}
