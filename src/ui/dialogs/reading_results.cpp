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
    }
}
