#pragma once
// The store as a program opens it, the one way the window and mzo-read
// share: the lock taken before the file is touched (another program working
// on it keeps its events), the file checked, a connection opened and the
// missing tables created.
#include "store/session.h"
#include "store/store_lock.h"

#include <QString>

#include <memory>
#include <optional>

struct OpenedStore {
    QString path;
    // Held as long as the store is in use.
    std::unique_ptr<StoreLock> lock;
    std::optional<Session> session;
};

struct StoreOpeningFailure {
    enum Kind {
        already_open,  // another program holds the lock
        lock_failed,   // the lock file cannot be made
        foreign,       // a table has other columns than the program's
        unusable,      // the file cannot be opened, read or given its tables
    };
    Kind kind = unusable;
    // The sentence for the user, with its advice.
    QString text;
};

// Opens the store at `path` into `store`; the failure, or nothing when the
// store is ready.
std::optional<StoreOpeningFailure> open_store(const QString& path, OpenedStore& store);
