#pragma once
// The results table that lists the outcome of each unit of a reading run.
#include "app/reading_result.h"

#include <QList>
#include <QString>

class QTableWidget;

// Appends one row per result, in list order: the address, "{received} из
// {total}", the elapsed time and the status; a unit without connection
// ("Нет связи") shows "-" for both count and time. The status cell's tooltip
// is reading_status_tooltip (a failed unit's cause, what the line carried),
// the other cells' reading_line_tooltip (the unit's line quality).
void fill_mzo_reading_results_table(QTableWidget* table, const QList<MZOReadingResult>& results);
