#pragma once
// The one program that works on a store: an exclusive lock file beside the
// database file ("sqlite.db.lock"), held for as long as the object lives.
// Both the window program and any other program that opens the store take it
// before the store is touched, so a second copy started in the same folder
// cannot empty the events the first one shows.
#include "store/session.h"

#include <QLockFile>
#include <QString>

#include <optional>

// Who holds the lock, as its lock file tells.
struct StoreLockHolder {
    qint64 pid = 0;
    QString hostname;
    QString appname;
};

class StoreLock {
public:
    explicit StoreLock(const QString& store_path = DB_FILE_NAME);
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // Takes the lock without waiting. A lock file left by a copy that was
    // killed or lost with a power cut (its process no longer runs on this
    // computer, or its process id now is this program's own) is taken over;
    // a live holder's never is, however old its file. False when it could not
    // be taken: holder() then tells whether another program holds it.
    bool try_lock();

    // The holder of the lock after a failed try_lock; empty when the lock
    // file could not be made at all (the folder may not be written, the disk
    // is full) or the holder let go meanwhile.
    std::optional<StoreLockHolder> holder() const;
    QString file_name() const { return lock_file_; }
    QLockFile::LockError error() const { return lock_.error(); }

    // The Russian sentence for a failed try_lock: the program already runs
    // in this folder (and which process holds the lock), or the lock file
    // could not be made.
    QString failure_text() const;

private:
    QString store_path_;
    QString lock_file_;
    QLockFile lock_;
};
