#pragma once
// The text mzo-read prints about a reading run: the progress of a unit and
// the results table.
#include "app/reading_result.h"

#include <QList>
#include <QString>

// "Адрес 3: 120 из 400, прошло 00:00:05, осталось 00:00:12"; the remaining
// time is left out while there is no estimate (empty `remaining`).
QString progress_line_text(int adress, qint64 received, qint64 total, qint64 elapsed_seconds,
                           const QString& remaining);

// The results table as text: a header and one row per unit with the cells of
// the window's results table, in columns padded with spaces.
QString results_table_text(const QList<MZOReadingResult>& results);
// One line per unit: "Адрес 1, линия: запросов 12, сбоев 0, самый долгий
// ответ 35 мс", and for a unit whose line was named, "; что на линии: …".
QString line_quality_lines(const QList<MZOReadingResult>& results);
