#pragma once
// The results table that lists the outcome of each unit of a reading run.
#include "app/reading_result.h"

#include <QList>
#include <QString>

class QTableWidget;

// Appends one row per result, in list order: the address, "{received} из
// {total}", the elapsed time and the status; a unit without connection
// ("Нет связи") shows "-" for both count and time. A failed unit's status
// cell has the cause of its failure as its tooltip.
void fill_mzo_reading_results_table(QTableWidget* table, const QList<MZOReadingResult>& results);
