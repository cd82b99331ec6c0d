#pragma once
// The outcome of each unit of a reading run and the results table that lists them.
#include <QList>
#include <QString>

class QTableWidget;

// One unit's outcome, with the window's values as they stood when the unit's
// status arrived.
struct MZOReadingResult {
    int adress = 0;
    QString status;  // "Успешно", "Отмена", "Нет связи" or "Ошибка чтения"
    qint64 total_events_count = 0;
    qint64 received_events_count = 0;
    // Whole seconds the unit's reading took. A count, not a time of day, so
    // a reading longer than a day does not wrap.
    qint64 elapsed_seconds = 0;
};

// "HH:mm:ss"; the hours go on past 23 ("25:00:01"), a negative count reads as 0.
QString duration_text(qint64 seconds);

// Appends one row per result, in list order: the address, "{received} из
// {total}", the elapsed time and the status; a unit without connection
// ("Нет связи") shows "-" for both count and time.
void fill_mzo_reading_results_table(QTableWidget* table, const QList<MZOReadingResult>& results);
