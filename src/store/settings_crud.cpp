// Remembered settings: four tables that each hold no row or exactly one.
#include "store/crud.h"

#include "store/statement.h"

namespace {

// The constant statements of one single-row table.
struct SettingTable {
    const char* select_first;  // id and value of the row the table lists first
    const char* delete_row;    // ?1 = id
    const char* insert_row;    // ?1 = value
};

const SettingTable CHECKBOX_TABLE{
    "SELECT id, is_checked FROM checkbox ORDER BY id LIMIT 1",
    "DELETE FROM checkbox WHERE id = ?1",
    "INSERT INTO checkbox (is_checked) VALUES (?1)",
};
const SettingTable COMBOBOX_TABLE{
    "SELECT id, current_text FROM remembered_combobox ORDER BY id LIMIT 1",
    "DELETE FROM remembered_combobox WHERE id = ?1",
    "INSERT INTO remembered_combobox (current_text) VALUES (?1)",
};
const SettingTable SAVE_FILE_PATH_TABLE{
    "SELECT id, path FROM save_file_path ORDER BY id LIMIT 1",
    "DELETE FROM save_file_path WHERE id = ?1",
    "INSERT INTO save_file_path (path) VALUES (?1)",
};

const SettingTable REPORT_FOLDER_TABLE{
    "SELECT id, path FROM report_folder_path ORDER BY id LIMIT 1",
    "DELETE FROM report_folder_path WHERE id = ?1",
    "INSERT INTO report_folder_path (path) VALUES (?1)",
};

// Id of the first-listed row, if any.
std::optional<qint64> first_row_id(Session& session, const SettingTable& table)
{
    Statement query(session, table.select_first);
    if (!query.step())
        return std::nullopt;
    return query.column_int64(0);
}

// If the table has no row, insert one; otherwise replace the first-listed
// row. Both changes commit together.
template <typename Value>
void remember(Session& session, const SettingTable& table, const Value& value)
{
    Transaction transaction(session);
    if (const auto id = first_row_id(session, table)) {
        Statement remove(session, table.delete_row);
        remove.bind(1, *id);
        remove.step();
    }
    Statement insert(session, table.insert_row);
    insert.bind(1, value);
    insert.step();
    transaction.commit();
}

// The value of the first-listed row; none when the table is empty or the
// value is empty.
std::optional<qint64> stored_int(Session& session, const SettingTable& table)
{
    Statement query(session, table.select_first);
    if (!query.step() || query.is_null(1))
        return std::nullopt;
    return query.column_int64(1);
}

std::optional<QString> stored_text(Session& session, const SettingTable& table)
{
    Statement query(session, table.select_first);
    if (!query.step() || query.is_null(1))
        return std::nullopt;
    return query.column_text(1);
}

}  // namespace

void remember_checkbox(Session& session, bool is_checked)
{
    remember(session, CHECKBOX_TABLE, qint64(is_checked ? 1 : 0));
}

bool is_checked_checkbox(Session& session)
{
    return stored_int(session, CHECKBOX_TABLE).value_or(0) != 0;
}

void remember_combobox(Session& session, const QString& current_text)
{
    remember(session, COMBOBOX_TABLE, current_text);
}

void delete_remembered_combobox(Session& session)
{
    Transaction transaction(session);
    if (const auto id = first_row_id(session, COMBOBOX_TABLE)) {
        Statement remove(session, COMBOBOX_TABLE.delete_row);
        remove.bind(1, *id);
        remove.step();
    }
    transaction.commit();
}

QString combobox_remembered_text(Session& session)
{
    return stored_text(session, COMBOBOX_TABLE).value_or(QStringLiteral("Не выбран"));
}

void remember_save_file_path(Session& session, const QString& path)
{
    remember(session, SAVE_FILE_PATH_TABLE, path);
}

std::optional<QString> get_save_file_path(Session& session)
{
    return stored_text(session, SAVE_FILE_PATH_TABLE);
}

void remember_report_folder(Session& session, const QString& folder)
{
    remember(session, REPORT_FOLDER_TABLE, folder);
}

std::optional<QString> get_report_folder(Session& session)
{
    return stored_text(session, REPORT_FOLDER_TABLE);
}
