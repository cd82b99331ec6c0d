#pragma once
// Internal to the store: owned prepared statements and transactions on a Session.
#include "store/session.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct sqlite3_stmt;

// Throws DatabaseError "<what>: <SQLite's text for the session>".
[[noreturn]] void throw_database_error(const Session& session, const char* what);

// Runs constant SQL text that returns no rows.
void exec_sql(Session& session, const char* sql);

// The row id given by the session's latest successful INSERT.
qint64 last_insert_rowid(const Session& session);

class Statement {
public:
    Statement(Session& session, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1.
    void bind(int index, qint64 value);
    void bind(int index, const QString& value);
    void bind_null(int index);
    void bind(int index, const std::optional<qint64>& value);
    // UTF-8 text bound without a copy: the bytes must stay unchanged until
    // the parameter is bound anew, reset() clears it or the statement is
    // finalized.
    void bind_unchanging_text(int index, const char* data, int size);

    // Executes one step: true when a row is ready to be read.
    bool step();
    // Makes the statement ready for another run with new bindings.
    void reset();
    // Makes it ready for another run with the bindings it has, for a caller
    // that binds every parameter anew before each step anyway.
    void reset_keeping_bindings();

    bool is_null(int column) const;
    qint64 column_int64(int column) const;
    QString column_text(int column) const;
    // The column's bytes without a copy: valid until the next step or reset.
    QByteArray column_raw_bytes(int column) const;

private:
    Session& session_;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE: takes the write lock at once, so a writer that meets
// another waits in the busy handler instead of failing on lock upgrade.
// Rolls back when destroyed uncommitted, leaving the connection usable.
class Transaction {
public:
    explicit Transaction(Session& session);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Session& session_;
    bool done_ = false;
};
