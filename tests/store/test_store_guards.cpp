// What guards the store before and while it is used: the lock that keeps a
// second program out, the look at a file from elsewhere, and the causes of
// failed writes that the user can deal with.
#include "store/crud.h"
#include "store/store_check.h"
#include "store/store_failures.h"
#include "store/store_lock.h"
#include "support/file_system_faults.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <optional>

namespace {

// The hash of the whole content, or an empty array when the file cannot be opened. Two calls on a
// missing file therefore compare equal, while a file created in between, even an empty one, gives
// 32 bytes and differs.
QByteArray file_hash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Runs `sql` on a plain connection of the test's own, as another program would.
void run_sql(const char* path, const char* sql)
{
    sqlite3* db = nullptr;
    // A failed ASSERT leaves only this function, so the calling test goes on after it.
    ASSERT_EQ(sqlite3_open(path, &db), SQLITE_OK);
    char* error = nullptr;
    // Runs all statements in `sql`, separated by semicolons. On failure SQLite allocates the
    // message, which the caller has to release with sqlite3_free(); that call accepts the null
    // left by a success.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST(StoreLock, ASecondHolderIsRefusedUntilTheFirstLetsGo)
{
    TempWorkdir workdir;
    // Optional, so that reset() below can end this lock in the middle of the test while `second`
    // lives on.
    std::optional<StoreLock> first;
    first.emplace();
    ASSERT_TRUE(first->try_lock());
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("sqlite.db.lock")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("sqlite.db"))) << "the lock touches no store";

    // Both locks live in the same process, which is why the refused one is expected to report this
    // program's own process id as the holder.
    StoreLock second;
    EXPECT_FALSE(second.try_lock());
    EXPECT_EQ(second.error(), QLockFile::LockFailedError);
    const std::optional<StoreLockHolder> holder = second.holder();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, QCoreApplication::applicationPid());
    const QString text = second.failure_text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Программа уже запущена в папке"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("процесс %1").arg(QCoreApplication::applicationPid())))
        << text.toStdString();

    first.reset();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("sqlite.db.lock"))) << "let go with the holder";
    // The refusal does not stick: the same object may try again once the lock is free.
    EXPECT_TRUE(second.try_lock());
}

// A copy killed while holding the lock leaves its file behind; the system may
// give the killed copy's process id to the next copy (Wine does so on every
// start), which must not take itself for the holder.
TEST(StoreLock, AFileLeftUnderThisProcesssOwnIdIsTakenOver)
{
    TempWorkdir workdir;
    // Process id, application name and host name, one to a line, as QLockFile writes them. The
    // last two are filled in by one arg() call, so a percent sign in the application name is not
    // taken for a place marker.
    workdir.write_file(QStringLiteral("sqlite.db.lock"),
                       QStringLiteral("%1\n%2\n%3\n")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QCoreApplication::applicationName(), QSysInfo::machineHostName())
                           .toUtf8());
    StoreLock lock;
    EXPECT_TRUE(lock.try_lock()) << lock.failure_text().toStdString();
}

TEST(StoreLock, AFolderThatMayNotBeWrittenIsToldApart)
{
    TempWorkdir workdir;
    // Declared after `workdir`, so it is destroyed first and the folder can be written again when
    // the temporary folder is cleared away.
    ReadOnlyFolder folder(workdir.path());
    if (!folder.available())
        GTEST_SKIP() << "no read-only folder here: " << folder.why_not.toStdString();
    // Through the mount: the working directory still names the folder below it.
    StoreLock lock(workdir.file(QStringLiteral("sqlite.db")));
    EXPECT_FALSE(lock.try_lock());
    EXPECT_EQ(lock.error(), QLockFile::PermissionError);
    // Nobody holds the lock here; it could not be created at all, so there is no holder to name.
    EXPECT_FALSE(lock.holder());
    EXPECT_TRUE(lock.failure_text().contains(QStringLiteral("недоступна для записи"))) << lock.failure_text().toStdString();
}

TEST(StoreCheck, AFileFromElsewhereIsToldAndLeftExactlyAsItWas)
{
    // One file and the verdict expected on it. `not_a_database` is looked at only when
    // `foreign_table` is null; with neither set, the check must pass.
    struct Case {
        const char* name;
        std::function<void()> make;  // writes ./sqlite.db (or nothing)
        const char* foreign_table;    // nullptr: passes
        bool not_a_database;
    };
    // Missing tables are accepted, since a store may hold only some of them. What makes a file
    // foreign is a table with a name the program uses but with other columns or column types.
    const std::vector<Case> cases = {
        {"no file yet", [] {}, nullptr, false},
        {"the program's own store", [] { open_store(); }, nullptr, false},
        {"only some of the program's tables",
         [] { run_sql("sqlite.db", "CREATE TABLE checkbox (id INTEGER NOT NULL PRIMARY KEY, is_checked BOOLEAN)"); },
         nullptr, false},
        {"event with other columns",
         [] {
             run_sql("sqlite.db", "CREATE TABLE event (id INTEGER PRIMARY KEY, name TEXT);"
                                  "INSERT INTO event (name) VALUES ('чужое')");
         },
         "event", false},
        {"a settings table with another column type",
         [] { run_sql("sqlite.db", "CREATE TABLE save_file_path (id INTEGER NOT NULL PRIMARY KEY, path BLOB)"); },
         "save_file_path", false},
        {"not a database",
         [] {
             QFile file(QStringLiteral("sqlite.db"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // 8192 bytes without the header that SQLite looks for at the start of a file. They
             // reach the disk when `file` closes at the end of the lambda, before the hash is
             // taken.
             file.write(QByteArray(8192, 'x'));
         },
         nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, made before make() runs, so that no case finds the file of
        // the one before.
        TempWorkdir workdir;
        c.make();
        const QByteArray before = file_hash(QStringLiteral("sqlite.db"));
        if (c.foreign_table) {
            // Caught by hand instead of with EXPECT_THROW, because the fields of the exception are
            // compared too.
            try {
                check_store_file();
                ADD_FAILURE() << "no ForeignTableError";
            } catch (const ForeignTableError& error) {
                EXPECT_EQ(error.table, QString::fromLatin1(c.foreign_table));
                EXPECT_NE(error.found, error.expected);
                EXPECT_TRUE(error.expected.contains(QStringLiteral("id INTEGER")));
            }
        } else if (c.not_a_database) {
            EXPECT_THROW(check_store_file(), DatabaseError);
        } else {
            EXPECT_NO_THROW(check_store_file());
        }
        EXPECT_EQ(file_hash(QStringLiteral("sqlite.db")), before) << "not a byte changed";
        // An empty -wal file is let pass. One with content would mean changes waiting beside the
        // store, which the hash of the main file does not show.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("sqlite.db-wal")) &&
                     QFileInfo(QStringLiteral("sqlite.db-wal")).size() > 0);
    }
}

// Each cause as SQLite really reports it, through the store's own operations.
TEST(StoreFailures, CausesTheUserCanDealWithAreToldApart)
{
    TempWorkdir workdir;
    {
        Session store = open_store();
        // The write below has to wait for a lock that is not released meanwhile, so a short
        // timeout keeps the test quick.
        store.set_busy_timeout(std::chrono::milliseconds(50));
        Session other = get_session();
        char* error = nullptr;
        // BEGIN IMMEDIATE takes the write lock at once, without a change to any data, so the other
        // connection's write must fail as busy.
        ASSERT_EQ(sqlite3_exec(other.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, &error), SQLITE_OK);
        try {
            clear_events_db(store);
            ADD_FAILURE() << "the write went through another connection's lock";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(store_failure_of(e), StoreFailure::busy) << e.what();
            EXPECT_TRUE(store_failure_advice(StoreFailure::busy, store.path()).contains(QStringLiteral("занят")));
        }
        sqlite3_exec(other.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    {
        // In a block of its own: the file becomes writable again before the rest of the test and
        // before `workdir` is cleared away.
        ReadOnlyFile read_only(QFileInfo(QStringLiteral("sqlite.db")).absoluteFilePath());
        if (!read_only.available()) {
            // Printed rather than skipped with GTEST_SKIP, which would leave the whole test and
            // drop the full disk part below.
            std::cout << "[ skipped  ] read-only file: " << read_only.why_not.toStdString() << "\n";
        } else {
            try {
                get_session();
                ADD_FAILURE() << "a file that may only be read opened for writing";
            } catch (const DatabaseError& e) {
                EXPECT_EQ(store_failure_of(e), StoreFailure::read_only) << e.what();
            }
        }
    }
    // Declared before the session on it, so the session is destroyed first and the file system is
    // unmounted after that.
    SmallFileSystem disk(workdir.file(QStringLiteral("disk")), 256 * 1024);
    if (!disk.available()) {
        std::cout << "[ skipped  ] full disk: " << disk.why_not.toStdString() << "\n";
        return;
    }
    Session store = get_session(workdir.file(QStringLiteral("disk/sqlite.db")));
    create_tables(store);
    // Only after the tables exist, as creating them needs room on the disk too.
    ASSERT_TRUE(disk.fill());
    try {
        // So long that it needs new blocks; a short path might still fit into pages the store
        // already has.
        remember_save_file_path(store, QString(100000, QLatin1Char('x')));
        ADD_FAILURE() << "a full disk took the write";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(store_failure_of(e), StoreFailure::disk_full) << e.what();
    }
    disk.free_space();
    // The same session as before, so this also shows that the failed write left it in working
    // order.
    EXPECT_NO_THROW(remember_save_file_path(store, QStringLiteral("путь"))) << "usable again";
}

}  // namespace
