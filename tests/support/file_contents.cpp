#include "support/file_contents.h"

#include <QFile>
#include <QRegularExpression>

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
    // (Windows ends the lines with CR LF.)
    for (const QString& line : read_text(path).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts)) {
        const int start = line.indexOf(QStringLiteral(" - ["));
        if (start >= 0)
            records << line.mid(start + 3).chopped(1);
    }
    return records;
}
