#pragma once
// Failures of the store that the user can deal with, told in words the user
// can act on: another program holds the database, the disk is full, the file
// may only be read.
#include "store/session.h"

#include <QString>

enum class StoreFailure {
    busy,       // another connection holds the lock it needs
    disk_full,  // no space for the journal or the data
    read_only,  // the file or its file system may only be read
    other,      // anything else: no advice to give
};

StoreFailure store_failure_of(const DatabaseError& error);

// Two Russian sentences: what keeps `store_path` from being written and what to
// do about it (the caller adds when to try again); empty for
// StoreFailure::other. The path is shown in
// full, as the user finds it in a file manager.
QString store_failure_advice(StoreFailure failure, const QString& store_path);

// The sentence after the cause's advice: what to do once it is dealt with.
inline const QString THEN_RETRY = QStringLiteral("Затем повторите действие.");
inline const QString THEN_RESTART = QStringLiteral("Затем запустите программу снова.");
