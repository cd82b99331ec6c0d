/*
 * Sorts a store exception into one of four causes and words the advice for that cause. The steps
 * are separate, so a caller can act on the cause alone and needs the path only for the text.
 */
#include "store/store_failures.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

StoreFailure store_failure_of(const DatabaseError& error)
{
    // The low byte is SQLite's primary code; extended codes add detail above it.
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff = 5, SQLITE_BUSY, so it counts as busy.
    switch (error.result_code() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreFailure::busy;
    case SQLITE_FULL:
        return StoreFailure::disk_full;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return StoreFailure::read_only;
    default:
        return StoreFailure::other;
    }
}

QString store_failure_advice(StoreFailure failure, const QString& store_path)
{
    const QString file = QDir::toNativeSeparators(QFileInfo(store_path).absoluteFilePath());
    switch (failure) {
    case StoreFailure::busy:
        return QStringLiteral("Файл базы данных \"%1\" занят другой программой. Закройте программу, "
                              "которая открыла этот файл.")
            .arg(file);
    case StoreFailure::disk_full:
        return QStringLiteral("На диске нет места для записи в базу данных \"%1\". Освободите место "
                              "на диске.")
            .arg(file);
    case StoreFailure::read_only:
        return QStringLiteral("Файл базы данных \"%1\" доступен только для чтения. Разрешите запись "
                              "в этот файл (снимите атрибут «Только чтение»).")
            .arg(file);
    // Falls out to the empty string, by which a caller can tell that there is no advice.
    case StoreFailure::other:
        break;
    }
    return QString();
}
