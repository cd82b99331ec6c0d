#pragma once
// One SQLite connection, owned. A connection is used by one thread at a time.
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

struct sqlite3;

inline const QString DB_FILE_NAME = QStringLiteral("sqlite.db");

// How long a connection waits, by default, for a lock that another connection
// holds before the operation fails as busy.
inline constexpr std::chrono::milliseconds DEFAULT_BUSY_TIMEOUT{5000};

// Any failure reported by SQLite; what() carries SQLite's own text.
class DatabaseError : public std::runtime_error {
public:
    // `result_code`: SQLite's (extended) result code; 0 when SQLite gave none.
    explicit DatabaseError(const std::string& what, int result_code = 0)
        : std::runtime_error(what), result_code_(result_code)
    {
    }
    int result_code() const { return result_code_; }

private:
    int result_code_;
};

// Whether SQLite guards a connection with a lock of its own around every call.
enum class ConnectionGuard {
    Locked,     // every call takes the connection's lock
    OneThread,  // none: for a connection that one thread opens, uses and
                // closes (the import's, whose million rows paid a sixth of
                // their time for that lock)
};

class Session {
public:
    // Opens (creating when missing) the database file. A writer that meets a
    // lock held by another connection waits a bounded time before failing.
    // A file that can only be opened for reading (a read-only attribute or
    // file system) fails here with SQLITE_READONLY, not at its first write.
    explicit Session(const QString& path = DB_FILE_NAME, ConnectionGuard guard = ConnectionGuard::Locked);
    ~Session();
    Session(Session&& other) noexcept;
    Session& operator=(Session&& other) noexcept;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }
    void close();

    // A lock held by another connection is waited for at most `timeout`;
    // then the operation fails with DatabaseError ("database is locked").
    void set_busy_timeout(std::chrono::milliseconds timeout);
    // A lock held by another connection is waited for without a time bound,
    // for as long as `keep_waiting` returns true (it is asked every few
    // milliseconds, in the thread that uses the connection). When it returns
    // false the waiting operation fails with DatabaseError. For workers whose
    // writes must outlast another connection's transaction of any length (an
    // import) but stop when they are cancelled.
    void wait_while_busy(std::function<bool()> keep_waiting);

private:
    void use_write_ahead_log();
    static int busy_handler(void* keep_waiting, int attempts);

    sqlite3* db_ = nullptr;
    QString path_;
    // On the heap, so that SQLite's pointer to it survives a move.
    std::unique_ptr<std::function<bool()>> keep_waiting_;
};
