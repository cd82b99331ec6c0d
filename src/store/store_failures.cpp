#include "store/store_failures.h"

#include "core/failure_report.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

StoreFailure store_failure_of(const DatabaseError& error)
{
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

QString store_failure_advice(StoreFailure failure, const QString& db_path)
{
    const QString file = QDir::toNativeSeparators(QFileInfo(db_path).absoluteFilePath());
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
    case StoreFailure::other:
        break;
    }
    return QString();
}

QString store_open_failure_text(std::exception_ptr failure, const QString& shown_name, const QString& db_path)
{
    QString advice;
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError& error) {
        advice = store_failure_advice(store_failure_of(error), db_path);
    } catch (...) {
    }
    return QStringLiteral("Не удалось открыть базу данных %1. ").arg(shown_name) +
           (advice.isEmpty() ? QString() : advice + QLatin1Char(' ') + THEN_RESTART + QLatin1Char(' ')) +
           QStringLiteral("Код ошибки: ") + failure_report(failure);
}
