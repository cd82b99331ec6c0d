#pragma once
// One SQLite connection, owned. A connection is used by one thread at a time.
#include <QString>

#include <stdexcept>

struct sqlite3;

inline const QString DB_FILE_NAME = QStringLiteral("sqlite.db");

// Any failure reported by SQLite; what() carries SQLite's own text.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Session {
public:
    // Opens (creating when missing) the database file. A writer that meets a
    // lock held by another connection waits a bounded time before failing.
    explicit Session(const QString& path = DB_FILE_NAME);
    ~Session();
    Session(Session&& other) noexcept;
    Session& operator=(Session&& other) noexcept;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }
    void close();

private:
    sqlite3* db_ = nullptr;
    QString path_;
};
