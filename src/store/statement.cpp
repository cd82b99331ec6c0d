/*
 * Wraps SQLite's prepared statements and transactions so that a failure to prepare, bind or step
 * becomes a DatabaseError and the destructor finalizes the statement. A statement is prepared
 * once, then bound, stepped until no row is left, and reset before it is bound for another run.
 * Transactions run their BEGIN and COMMIT through the same class and roll back on destruction
 * unless the commit succeeded.
 */
#include "store/statement.h"

#include <sqlite3.h>

#include <string>

namespace {

sqlite3* open_handle(const Session& session)
{
    if (!session.handle())
        throw DatabaseError("database connection is closed");
    return session.handle();
}

}  // namespace

// SQLite keeps only the latest error of a connection, so text and code are read here before
// another call on it can replace them.
void throw_database_error(const Session& session, const char* what)
{
    const char* text = session.handle() ? sqlite3_errmsg(session.handle()) : "connection is closed";
    const int code = session.handle() ? sqlite3_extended_errcode(session.handle()) : 0;
    throw DatabaseError(std::string(what) + ": " + text, code);
}

void exec_sql(Session& session, const char* sql)
{
    Statement statement(session, sql);
    while (statement.step()) {
    }
}

qint64 last_insert_rowid(const Session& session)
{
    return sqlite3_last_insert_rowid(open_handle(session));
}

Statement::Statement(Session& session, const char* sql) : session_(session)
{
    // SQLite keeps its own copy of the SQL, so the caller's string may be a temporary. On failure
    // the pointer stays null and the destructor does not run, so nothing is left to finalize.
    if (sqlite3_prepare_v2(open_handle(session), sql, -1, &stmt_, nullptr) != SQLITE_OK)
        throw_database_error(session_, "cannot prepare statement");
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

void Statement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        throw_database_error(session_, "cannot bind parameter");
}

void Statement::bind(int index, const QString& value)
{
    const QByteArray text = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, since `text` is destroyed when this
    // method returns.
    if (sqlite3_bind_text(stmt_, index, text.constData(), text.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        throw_database_error(session_, "cannot bind parameter");
}

void Statement::bind_unchanging_text(int index, const char* data, int size)
{
    if (sqlite3_bind_text(stmt_, index, data, size, SQLITE_STATIC) != SQLITE_OK)
        throw_database_error(session_, "cannot bind parameter");
}

void Statement::bind_null(int index)
{
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK)
        throw_database_error(session_, "cannot bind parameter");
}

void Statement::bind(int index, const std::optional<qint64>& value)
{
    if (value)
        bind(index, *value);
    else
        bind_null(index);
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw_database_error(session_, "statement failed");
}

void Statement::reset()
{
    // The error of a failed step was already thrown; reset only rearms.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void Statement::reset_keeping_bindings()
{
    sqlite3_reset(stmt_);
}

bool Statement::is_null(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

qint64 Statement::column_int64(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

QString Statement::column_text(int column) const
{
    // The text is fetched before its size: the fetch may convert the value to UTF-8, and the size
    // then counts the converted bytes.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column));
}

QByteArray Statement::column_raw_bytes(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QByteArray::fromRawData(text, sqlite3_column_bytes(stmt_, column));
}

Transaction::Transaction(Session& session) : session_(session)
{
    exec_sql(session_, "BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    // SQLite may already have rolled back by itself after some errors
    // (autocommit is then on again); a second ROLLBACK would only fail.
    if (!done_ && session_.handle() && !sqlite3_get_autocommit(session_.handle()))
        sqlite3_exec(session_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    // If COMMIT throws, `done_` stays false and the destructor rolls back a transaction that is
    // still open.
    exec_sql(session_, "COMMIT");
    done_ = true;
}
