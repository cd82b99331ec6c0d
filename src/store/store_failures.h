#pragma once
// Failures of the store that the user can deal with, told in words the user
// can act on: another program holds the database, the disk is full, the file
// may only be read.
#include "store/session.h"

#include <QString>

#include <exception>

enum class StoreFailure {
    busy,       // another connection holds the lock it needs
    disk_full,  // no space for the journal or the data
    read_only,  // the file or its file system may only be read
    other,      // anything else: no advice to give
};

StoreFailure store_failure_of(const DatabaseError& error);

// Two Russian sentences: what keeps `db_path` from being written and what to
// do about it (the caller adds when to try again); empty for
// StoreFailure::other. The path is shown in
// full, as the user finds it in a file manager.
QString store_failure_advice(StoreFailure failure, const QString& db_path);

// The sentence after the cause's advice: what to do once it is dealt with.
inline const QString THEN_RETRY = QStringLiteral("Затем повторите действие.");
inline const QString THEN_RESTART = QStringLiteral("Затем запустите программу снова.");

// A store that could not be opened, prepared or emptied at a program's start:
// "Не удалось открыть базу данных `shown_name`. ", the cause's advice (busy,
// full, read-only) with THEN_RESTART where there is one, then "Код ошибки: "
// and the failure report. The window and mzo-read both tell it so.
QString store_open_failure_text(std::exception_ptr failure, const QString& shown_name, const QString& db_path);
