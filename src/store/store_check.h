#pragma once
// The look at an existing database file before the program uses it: a file
// from elsewhere whose tables share our names but not our columns is left
// exactly as it is.
#include "store/session.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

// One of the program's tables exists in the file with other columns.
class ForeignTableError : public std::runtime_error {
public:
    ForeignTableError(const QString& table, const QStringList& found, const QStringList& expected);
    QString table;
    QStringList found;     // "name TYPE", in the file's order
    QStringList expected;  // the same for the table create_tables makes
};

// What the user is told about the store file `path` that `error` refused:
// which table differs, how, and that the file was left as it is.
QString foreign_table_text(const ForeignTableError& error, const QString& path = DB_FILE_NAME);

// Reads the file through a read-only connection, so that nothing in it
// changes (not even its journal mode). Passes when no file of that name
// exists yet or when each of the program's tables that it holds has exactly the
// columns create_tables gives it (names and declared types, in order).
// Throws ForeignTableError, or DatabaseError when the file cannot be read as
// a database.
void check_store_file(const QString& path = DB_FILE_NAME);
