#include "store/session.h"

#include <sqlite3.h>

#include <utility>

namespace {
// A writer that meets another connection's write lock waits this long before
// the store reports the database as busy. Import transactions of large files
// and the monitoring worker's packets can meet; a few seconds covers them.
constexpr int BUSY_TIMEOUT_MS = 5000;
}  // namespace

Session::Session(const QString& path) : path_(path)
{
    const QByteArray file = path.toUtf8();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw DatabaseError("cannot open database \"" + file.toStdString() + "\": " + text);
    }
    sqlite3_extended_result_codes(db, 1);
    if (sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS) != SQLITE_OK) {
        const std::string text = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw DatabaseError("cannot set busy timeout: " + text);
    }
    db_ = db;
}

Session::~Session()
{
    close();
}

Session::Session(Session&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_))
{
}

Session& Session::operator=(Session&& other) noexcept
{
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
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
