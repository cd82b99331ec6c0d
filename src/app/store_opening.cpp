/*
 * Takes the lock first and does everything else inside one try block, so a failure of the check,
 * the session or the tables comes back as a value and not as an exception.
 */
#include "app/store_opening.h"

#include "store/crud.h"
#include "store/store_check.h"
#include "workers/failure_text.h"

#include <exception>

std::optional<StoreOpeningFailure> open_store(const QString& path, OpenedStore& store)
{
    store.path = path;
    store.lock = std::make_unique<StoreLock>(path);
    if (!store.lock->try_lock()) {
        // LockFailedError is how QLockFile reports a lock held elsewhere; its other errors count
        // as a lock that could not be made.
        const auto kind = store.lock->error() == QLockFile::LockFailedError ? StoreOpeningFailure::already_open
                                                                            : StoreOpeningFailure::lock_failed;
        return StoreOpeningFailure{kind, store.lock->failure_text()};
    }
    try {
        check_store_file(path);
        store.session.emplace(get_session(path));
        create_tables(*store.session);
    } catch (const ForeignTableError& error) {
        store.session.reset();
        return StoreOpeningFailure{StoreOpeningFailure::foreign, foreign_table_text(error, path)};
    } catch (...) {
        // failure_text reads the exception in flight, so it has to be called inside this handler.
        store.session.reset();
        // A busy, full or read-only store gets its advice.
        return StoreOpeningFailure{StoreOpeningFailure::unusable,
                                   failure_text(std::current_exception(), FailureAudience::store_opening, path)};
    }
    return std::nullopt;
}
