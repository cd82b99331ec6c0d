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
        // The status word stays short; why a unit failed shows on pointing at it.
        if (!result.cause.isEmpty())
            table->item(row, READING_RESULT_STATUS_COLUMN)
                ->setToolTip(result.cause.left(1).toUpper() + result.cause.mid(1));
    }
}
