// The window's own writes of the store meeting a store that cannot be
// written: another program holds "sqlite.db", the disk is full. The window
// says why in a box, logs SQLite's text at ERROR, changes nothing, does not
// freeze for the wait, and works again once the cause is gone.
#include "reading_fixture.h"

#include "store/crud.h"
#include "store/store_failures.h"
#include "support/file_system_faults.h"
#include "ui/dialogs/select_port_dialog.h"
#include "ui/store_writes.h"

#include <sqlite3.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

namespace {

using StoreWritesWindowTest = ReadingWindowTest;

// Another program's connection that holds the write lock until destroyed.
class ForeignWriteLock {
public:
    explicit ForeignWriteLock(const QString& path)
    {
        // The result of the open is not looked at here: if it fails, the statement below fails too
        // and locked() says false, which the test asserts on.
        sqlite3_open(path.toUtf8().constData(), &db_);
        // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
        // write. Other connections can still read, so the checks can count events while the lock
        // is held.
        locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ForeignWriteLock()
    {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    bool locked() const { return locked_; }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

TEST_F(StoreWritesWindowTest, AStoreThatCannotBeWrittenIsToldAndTheWindowGoesOn)
{
    struct Cause {
        const char* name;
        StoreFailure failure;
        // SQLite's own message, looked for in the log record and not in the box.
        QString sqlite_text;
    };
    const Cause causes[] = {
        {"another program holds the store", StoreFailure::busy, QStringLiteral("database is locked")},
        {"the disk is full", StoreFailure::disk_full, QStringLiteral("database or disk is full")},
    };
    struct Action {
        const char* name;
        // Called twice for each cause, first while the store refuses writes and then after the
        // cause is gone, so it must be repeatable.
        std::function<void()> run;
        // Called once, after the failed run and while the cause still holds, so it may only read
        // the store.
        std::function<void()> expect_nothing_changed;
    };
    const Action actions[] = {
        {"Считать",
         [this] {
             choose_port(QStringLiteral("/dev/нет-такого-порта"));
             read(QStringLiteral("1"));
         },
         [this] {
             // The 3 are the events that the loop below inserts before each action.
             EXPECT_EQ(count_events(*store), 3) << "nothing deleted";
             EXPECT_FALSE(answerer.seen.join('\n').contains(QStringLiteral("progress:"))) << "no reading began";
             EXPECT_FALSE(window->jobs().clock_started());
         }},
        {"the port dialog's Ок with Запомнить порт",
         [this] {
             // Set before the click, since the answer must be ready when the dialog opens.
             answerer.on_port = [](SelectPortDialog& dialog) {
                 dialog.checkbox_remember_port->setChecked(true);
                 dialog.btn_ok->click();
             };
             window->widgets().btn_select_port->click();
         },
         [this] {
             EXPECT_FALSE(is_checked_checkbox(*store)) << "not remembered";
             EXPECT_EQ(window->widgets().label_current_port->text(), QStringLiteral(": Не выбран"))
                 << "the choice itself holds";
         }},
    };

    for (const Cause& cause : causes) {
        SCOPED_TRACE(cause.name);
        // Declared outside the loop over actions, so both share one small disk, and it outlives
        // the store opened on it. Stays null for the busy cause.
        std::unique_ptr<SmallFileSystem> disk;
        if (cause.failure == StoreFailure::disk_full) {
            disk = std::make_unique<SmallFileSystem>(workdir.file(QStringLiteral("диск")), 512 * 1024);
            // The skip comes before the store is replaced, so the fixture's own store stays in
            // use.
            if (!disk->available()) {
                std::cout << "[ skipped  ] " << cause.name << ": " << disk->why_not.toStdString() << "\n";
                continue;
            }
            store.emplace(get_session(workdir.file(QStringLiteral("диск/sqlite.db"))));
            create_tables(*store);
        }
        for (const Action& action : actions) {
            SCOPED_TRACE(action.name);
            answerer.seen.clear();
            make_reading_window();
            // Both actions of a cause use the same store, so events left by the first would spoil
            // the count of 3.
            clear_events_db(*store);
            insert_events(*store, {make_event(1, "2023.05.01 10:00:00", 2), make_event(2, "2023.05.01 10:00:01", 2),
                                   make_event(3, "2023.05.01 10:00:02", 2)});

            // Taken only after the events are in, because these writes would themselves be
            // refused.
            std::unique_ptr<ForeignWriteLock> foreign;
            if (cause.failure == StoreFailure::busy) {
                foreign = std::make_unique<ForeignWriteLock>(store->path());
                ASSERT_TRUE(foreign->locked());
            } else {
                // An empty write-ahead log that must grow for the next write,
                // and not a byte left for i
                ASSERT_EQ(sqlite3_exec(store->handle(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
                          SQLITE_OK);
                // Filled after the checkpoint, which may itself need room to move pages into the
                // database file.
                ASSERT_TRUE(disk->fill());
            }
            // The log keeps growing through the test; only records past this mark belong to this
            // action.
            const int records_before = log_records().size();
            QElapsedTimer clock;
            clock.start();
            action.run();
            const qint64 elapsed_ms = clock.elapsed();

            const QString advice = store_failure_advice(cause.failure, store->path()) + QLatin1Char(' ') + THEN_RETRY;
            EXPECT_TRUE(answerer.seen.contains(QStringLiteral("box Ошибка: ") + advice)) << answerer.seen.join('\n').toStdString();
            EXPECT_FALSE(answerer.seen.join('\n').contains(QStringLiteral("Критическая ошибка")));
            const QStringList records = log_records().mid(records_before);
            // A record of two lines: the box's text, then SQLite's own.
            const QString record_start = QStringLiteral("[ERROR] - ") + advice + QStringLiteral(" Код ошибки");
            EXPECT_EQ(records.filter(record_start).size(), 1) << records.join('\n').toStdString();
            // The file is read as a whole because the record spans two lines. Both actions of a
            // cause give the same advice, so the last match is the newest, and section 0 to 1
            // keeps its two lines: "a\nb\nc" gives "a\nb".
            const QString log_text = read_text(workdir.file(QStringLiteral("logs/mzo.log")));
            const QString record = log_text.mid(log_text.lastIndexOf(record_start)).section(QLatin1Char('\n'), 0, 1);
            EXPECT_TRUE(record.contains(cause.sqlite_text)) << record.toStdString();
            action.expect_nothing_changed();
            if (cause.failure == StoreFailure::busy) {
                // The window waits a short while only; the default wait was 5 s.
                EXPECT_LT(elapsed_ms, 2500) << "the window froze for the wait";
                std::cout << "[ waited   ] " << action.name << ": " << elapsed_ms << " ms until the box\n";
            }

            // Once the cause is gone, the same action goes through.
            foreign.reset();
            // Only one of the two causes is in place at a time: for a full disk the reset above
            // does nothing, and for a busy store there is no disk.
            if (disk)
                disk->free_space();
            answerer.seen.clear();
            action.run();
            // Only this advice must be absent; the action may still show other boxes.
            EXPECT_FALSE(answerer.seen.join('\n').contains(advice)) << answerer.seen.join('\n').toStdString();
        }
        // The window goes first, then the store, so that no file is open on the small disk when it
        // is destroyed at the end of this pass. The next cause starts from a store at the default
        // path.
        window.reset();
        store.reset();
        store.emplace(get_session());
    }
}

}  // namespace
