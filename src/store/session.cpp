#include "store/session.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

namespace {
// Pauses between two tries of an unbounded wait: short at first, so that a
// packet's brief transaction costs little, then no more than this.
constexpr std::chrono::milliseconds LONGEST_BUSY_PAUSE{20};
}  // namespace

Session::Session(const QString& path, ConnectionGuard guard) : path_(path)
{
    const QByteArray file = path.toUtf8();
    sqlite3* db = nullptr;
    const int threads = guard == ConnectionGuard::OneThread ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX;
    const int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | threads,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw DatabaseError("cannot open database \"" + file.toStdString() + "\": " + text, rc);
    }
    // SQLite falls back to reading when the file cannot be opened for
    // writing; such a store would fail only at its first write.
    if (sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close(db);
        throw DatabaseError("cannot open database \"" + file.toStdString() + "\" for writing: " +
                                sqlite3_errstr(SQLITE_READONLY),
                            SQLITE_READONLY);
    }
    sqlite3_extended_result_codes(db, 1);
    if (sqlite3_busy_timeout(db, int(DEFAULT_BUSY_TIMEOUT.count())) != SQLITE_OK) {
        const std::string text = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw DatabaseError("cannot set busy timeout: " + text);
    }
    db_ = db;
    use_write_ahead_log();
}

// Write-ahead logging: a reader never waits for a writer (the window counts
// and filters while a worker stores packets or an import holds its long
// transaction), and a commit appends to the log instead of syncing the
// database file, which keeps a packet's commit well below a millisecond on
// an ordinary disk. With synchronous=NORMAL a commit survives the program
// being killed; only a power cut can lose the last commits, never corrupt the
// file. The mode is kept in the file; a connection that cannot switch (the
// file is held by another program in the old mode) stays as it is.
void Session::use_write_ahead_log()
{
    sqlite3_stmt* stmt = nullptr;
    bool is_wal = false;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode = WAL", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW) {
        const auto mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        is_wal = mode && std::string(mode) == "wal";
    }
    sqlite3_finalize(stmt);
    if (is_wal)
        sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
}

Session::~Session()
{
    close();
}

Session::Session(Session&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      path_(std::move(other.path_)),
      keep_waiting_(std::move(other.keep_waiting_))
{
}

Session& Session::operator=(Session&& other) noexcept
{
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
        keep_waiting_ = std::move(other.keep_waiting_);
    }
    return *this;
}

void Session::close()
{
    // sqlite3_close_v2 defers the close until any forgotten statement is
    // finalized instead of failing and leaking the connection.
    if (db_)
        sqlite3_close_v2(std::exchange(db_, nullptr));
}

void Session::set_busy_timeout(std::chrono::milliseconds timeout)
{
    if (!db_)
        throw DatabaseError("database connection is closed");
    // Replaces any busy handler; the callback is no longer referenced after.
    if (sqlite3_busy_timeout(db_, int(timeout.count())) != SQLITE_OK)
        throw DatabaseError(std::string("cannot set busy timeout: ") + sqlite3_errmsg(db_));
    keep_waiting_.reset();
}

void Session::wait_while_busy(std::function<bool()> keep_waiting)
{
    if (!db_)
        throw DatabaseError("database connection is closed");
    auto callback = std::make_unique<std::function<bool()>>(std::move(keep_waiting));
    if (sqlite3_busy_handler(db_, &Session::busy_handler, callback.get()) != SQLITE_OK)
        throw DatabaseError(std::string("cannot set busy handler: ") + sqlite3_errmsg(db_));
    keep_waiting_ = std::move(callback);
}

int Session::busy_handler(void* keep_waiting, int attempts)
{
    // Called from inside SQLite: nothing may be thrown through it.
    try {
        if (!(*static_cast<std::function<bool()>*>(keep_waiting))())
            return 0;  // the operation fails with SQLITE_BUSY
    } catch (...) {
        return 0;
    }
    const auto pause = std::min(LONGEST_BUSY_PAUSE, std::chrono::milliseconds(1 + attempts));
    std::this_thread::sleep_for(pause);
    return 1;
}
