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
    // Set aside while an import replaces the store, or shown already by the
    // refill that followed it (main_window_monitoring.cpp).
    if (monitoring_rows_held || (monitoring_rows_shown_up_to_id > 0 && event.id <= monitoring_rows_shown_up_to_id))
        return;
    try {
        monitoring_fill_table_rows(*ui.table, event);
    } catch (const IncorrectMessageFileException& error) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"), error.message);
    }
}
