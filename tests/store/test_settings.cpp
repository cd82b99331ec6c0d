// Remembered settings against a real SQLite file in a fresh working directory.
#include "store/crud.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Expects a query that gives one row with a number in its first column. A count(*) does so even
// for an empty table, which is why a single step is enough.
qint64 row_count(Session& session, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(session.handle(), sql, -1, &stmt, nullptr) != SQLITE_OK)
        throw DatabaseError(sqlite3_errmsg(session.handle()));
    sqlite3_step(stmt);
    const qint64 count = sqlite3_column_int64(stmt, 0);
    // The number is copied out before this call, since finalizing frees the statement together
    // with its current row.
    sqlite3_finalize(stmt);
    return count;
}

// Members are built in the order of declaration and destroyed in reverse, so the working directory
// is there before the store opens, and the session closes before the directory object goes.
class Settings : public ::testing::Test {
protected:
    TempWorkdir dir{false};
    Session session = open_store();
};

TEST_F(Settings, FreshFileGivesTheDefaults)
{
    EXPECT_FALSE(is_checked_checkbox(session));
    EXPECT_EQ(combobox_remembered_text(session), "Не выбран");
    EXPECT_EQ(get_save_file_path(session), std::nullopt);
    EXPECT_EQ(get_report_folder(session), std::nullopt);
}

TEST_F(Settings, RememberingTwiceLeavesOneRowWithTheSecondValueForLaterRuns)
{
    struct Setting {
        const char* table_count;
        std::function<void()> remember_first, remember_second;
        std::function<QString(Session&)> read;
        QString expected;
    };
    // The order of the entries matters: the report folder's entry also reads the export path,
    // which the entry before it has stored.
    const Setting settings[] = {
        {"SELECT count(*) FROM checkbox", [&] { remember_checkbox(session, true); },
         [&] { remember_checkbox(session, false); },
         [](Session& s) { return QString::number(is_checked_checkbox(s)); }, "0"},
        {"SELECT count(*) FROM remembered_combobox", [&] { remember_combobox(session, "/dev/ttyS0"); },
         [&] { remember_combobox(session, "COM3 (занят)"); },  // busy suffix kept as listed
         [](Session& s) { return combobox_remembered_text(s); }, "COM3 (занят)"},
        {"SELECT count(*) FROM save_file_path", [&] { remember_save_file_path(session, "/tmp/a.txt"); },
         [&] { remember_save_file_path(session, "C:/Журналы/журнал 1.txt"); },
         [](Session& s) { return get_save_file_path(s).value_or("no value"); }, "C:/Журналы/журнал 1.txt"},
        // The report's folder is its own: the export's path above stays.
        {"SELECT count(*) FROM report_folder_path", [&] { remember_report_folder(session, "/tmp"); },
         [&] { remember_report_folder(session, "C:/Отчёты"); },
         [](Session& s) {
             // Both paths are read in one text, so a report folder written over the export path,
             // or the other way round, fails the comparison.
             return get_report_folder(s).value_or("no value") + "|" + get_save_file_path(s).value_or("no value");
         },
         "C:/Отчёты|C:/Журналы/журнал 1.txt"},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.table_count);
        setting.remember_first();
        setting.remember_second();
        // Reading the value back would not show a leftover first row, so the rows are counted as
        // well.
        EXPECT_EQ(row_count(session, setting.table_count), 1);
        // A second connection sees only what was committed to the file, so a value kept merely in
        // the first session would not pass.
        Session next_run = get_session();
        EXPECT_EQ(setting.read(next_run), setting.expected);
    }
}

TEST_F(Settings, DeletingTheRememberedPortRestoresTheDefaultAndIsHarmlessWhenEmpty)
{
    // Nothing has been remembered yet, so this deletes from an empty table and must not throw.
    delete_remembered_combobox(session);
    EXPECT_EQ(combobox_remembered_text(session), "Не выбран");

    remember_combobox(session, "/dev/ttyUSB0");
    delete_remembered_combobox(session);
    // With no row left, the text read next can only be the default given for an absent row, not a
    // default written into the table.
    EXPECT_EQ(row_count(session, "SELECT count(*) FROM remembered_combobox"), 0);
    EXPECT_EQ(combobox_remembered_text(session), "Не выбран");
}

}  // namespace
