#include "ui/dialogs/reading_results.h"

#include <QTableWidget>
#include <QTableWidgetItem>

void fill_mzo_reading_results_table(QTableWidget* table, const QList<MZOReadingResult>& results)
{
    for (const MZOReadingResult& result : results) {
        const QStringList cells = reading_result_cells(result);
        const int row = table->rowCount();
        table->insertRow(row);
        for (int column = 0; column < cells.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
        // The row stays short: why a unit failed (and what the line carried)
        // shows on pointing at its status, its line quality on the other cells.
        const QString line = reading_line_tooltip(result);
        for (int column = 0; column < cells.size(); ++column)
            if (column != READING_RESULT_STATUS_COLUMN)
                table->item(row, column)->setToolTip(line);
        table->item(row, READING_RESULT_STATUS_COLUMN)->setToolTip(reading_status_tooltip(result));
    }
}
