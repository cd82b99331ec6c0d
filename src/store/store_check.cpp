/*
 * Compares the columns of the store's tables in an existing database file with those that
 * create_tables makes in a fresh in-memory database. The file is opened for reading only, and the
 * first table that differs ends the check with a ForeignTableError carrying both column lists. A
 * separate function turns that error into the message for the user. SQLite's own failures are
 * thrown as DatabaseError instead.
 */
#include "store/store_check.h"

#include "store/crud.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <memory>
#include <string>

namespace {

const char* const TABLES[] = {"event", "checkbox", "remembered_combobox", "save_file_path", "report_folder_path"};

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

[[noreturn]] void fail(sqlite3* db, const std::string& what)
{
    throw DatabaseError(what + ": " + sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

// "name TYPE" of each column in order; empty when the table does not exist.
QStringList columns_of(sqlite3* db, const char* table)
{
    const std::string sql = std::string("PRAGMA table_info(") + table + ")";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        fail(db, "cannot read the columns of " + std::string(table));
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, &sqlite3_finalize);
    QStringList columns;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const auto text = [raw](int column) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, column)));
        };
        // Case is evened out: a column declared `Id integer` and one declared `id INTEGER` both
        // give "id INTEGER".
        columns << text(1).toLower() + QLatin1Char(' ') + text(2).toUpper();
    }
    // An error in mid-listing must not pass as a shorter list, which would read as a table with
    // other columns.
    if (rc != SQLITE_DONE)
        fail(db, "cannot read the columns of " + std::string(table));
    return columns;
}

}  // namespace

ForeignTableError::ForeignTableError(const QString& table_name, const QStringList& found_columns,
                                     const QStringList& expected_columns)
    : std::runtime_error(QStringLiteral("table %1 has the columns (%2) instead of (%3)")
                             .arg(table_name, found_columns.join(QStringLiteral(", ")),
                                  expected_columns.join(QStringLiteral(", ")))
                             .toStdString()),
      table(table_name),
      found(found_columns),
      expected(expected_columns)
{
}

void check_store_file(const QString& path)
{
    // A missing file is made by the store; anything else that is no file
    // (a folder of that name) fails there with SQLite's own text.
    if (!QFileInfo(path).isFile())
        return;

    // The columns the program's own tables have, as create_tables makes them.
    Session reference(QStringLiteral(":memory:"));
    create_tables(reference);

    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Owned before the result is checked, because a failed open usually still gives a handle that
    // has to be closed.
    const Connection db(raw, &sqlite3_close);
    if (rc != SQLITE_OK)
        throw DatabaseError("cannot open database \"" + path.toStdString() + "\": " +
                                (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)),
                            rc);
    for (const char* table : TABLES) {
        const QStringList found = columns_of(db.get(), table);
        const QStringList expected = columns_of(reference.handle(), table);
        // A missing table gives an empty list and passes. Otherwise the number, order, names and
        // types of the columns must all agree.
        if (!found.isEmpty() && found != expected)
            throw ForeignTableError(QString::fromLatin1(table), found, expected);
    }
}

QString foreign_table_text(const ForeignTableError& error, const QString& path)
{
    // All four texts go into one arg() call, which fills the places in a single pass: a path
    // containing `%2` is kept as it is.
    return QStringLiteral("Файл \"%1\" не является базой данных этой программы: в таблице «%2» столбцы (%3), "
                          "а программе нужны (%4). Файл не изменён. Перенесите или переименуйте его; при "
                          "следующем запуске программа создаст новую базу данных.")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), error.table,
             error.found.join(QStringLiteral(", ")), error.expected.join(QStringLiteral(", ")));
}
