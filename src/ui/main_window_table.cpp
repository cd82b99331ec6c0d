// The event table's slots: the workers' rows, the filter's rows.
#include "ui/main_window.h"

#include "core/exceptions.h"
#include "ui/table/table_rows.h"

#include <QMessageBox>

// The fills read the dictionary loaded at start-up, so a message-file error
// is not expected from them; should one arise, it is shown and later rows go on.

void MainWindow::add_row_in_table(const Event& event)
{
    try {
        fill_table_rows(*ui.table, event);
    } catch (const IncorrectMessageFileException& error) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"), error.message);
    }
}

void MainWindow::monitoring_add_row_in_table(const Event& event)
{
    try {
        monitoring_fill_table_rows(*ui.table, event);
    } catch (const IncorrectMessageFileException& error) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"), error.message);
    }
}
