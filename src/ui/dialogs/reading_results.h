#pragma once
// The results table that lists the outcome of each unit of a reading run.
#include "app/reading_result.h"

#include <QList>
#include <QString>

class QTableWidget;

// Appends one row per result, in list order: the address, "{received} из
// {total}", the elapsed time and the status; a unit without connection
// ("Нет связи") shows "-" for both count and time. Every cell of a row has
// reading_result_tooltip as its tooltip: the line quality, and a failed
// unit's cause and what the line carried.
void fill_mzo_reading_results_table(QTableWidget* table, const QList<MZOReadingResult>& results);
