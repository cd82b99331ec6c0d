#pragma once
// The working directory a benchmark's start needs: copies of the message
// files and pictures of the source tree in `dir`, which becomes current.
#include "core/events_codes.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

inline void prepare_working_directory(const QTemporaryDir& dir)
{
    QDir::setCurrent(dir.path());
    for (const char* folder : {"messages", "logo"}) {
        const QDir source(QStringLiteral(MZO_SOURCE_DIR "/") + QLatin1String(folder));
        QDir().mkpath(QLatin1String(folder));
        for (const QString& name : source.entryList(QDir::Files))
            QFile::copy(source.filePath(name), QLatin1String(folder) + QLatin1Char('/') + name);
    }
}

// Every code of the message files with its description, in code order: what
// generated events draw from.
inline QList<QPair<qint64, QString>> codes_and_descriptions(const CodesDictionary& codes)
{
    QList<QPair<qint64, QString>> entries;
    for (auto entry = codes.constBegin(); entry != codes.constEnd(); ++entry)
        entries.append({entry.key(), entry->first});
    return entries;
}
