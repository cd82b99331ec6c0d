#include "ui/dialogs/reading_results.h"

#include <QTableWidget>
#include <QTableWidgetItem>

void fill_mzo_reading_results_table(QTableWidget* table, const QList<MZOReadingResult>& results)
{
    for (const MZOReadingResult& result : results) {
        const bool no_connection = result.status == QStringLiteral("Нет связи");
        const QString count_text =
            no_connection ? QStringLiteral("-")
                          : QStringLiteral("%1 из %2").arg(result.received_events_count).arg(result.total_events_count);
        const QString time_text = no_connection ? QStringLiteral("-") : duration_text(result.elapsed_seconds);

        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(QString::number(result.adress)));
        table->setItem(row, 1, new QTableWidgetItem(count_text));
        table->setItem(row, 2, new QTableWidgetItem(time_text));
        table->setItem(row, 3, new QTableWidgetItem(result.status));
    }
}
