#pragma once
// The working directory a benchmark's start needs: copies of the message
// files and pictures of the source tree in `dir`, which becomes current.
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
