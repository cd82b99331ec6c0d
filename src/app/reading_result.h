#pragma once
// The outcome of one unit of a reading run and its row in the results.
#include <QString>
#include <QStringList>

// One unit's outcome, with the run's values as they stood when the unit's
// status arrived.
struct MZOReadingResult {
    int adress = 0;
    QString status;  // "Успешно", "Отмена", "Нет связи" or "Ошибка чтения"
    qint64 total_events_count = 0;
    qint64 received_events_count = 0;
    // Whole seconds the unit's reading took. A count, not a time of day, so
    // a reading longer than a day does not wrap.
    qint64 elapsed_seconds = 0;
    // Why a unit failed ("Нет связи", "Ошибка чтения"): the request that gave
    // up and its cause; empty otherwise.
    QString cause;
};

// Seconds a unit's reading still needs at the rate so far: the entries left
// divided by the events received per second. `received` and
// `elapsed_seconds` must be above 0; more received than `total` gives a
// negative time.
double remaining_seconds(qint64 total, qint64 received, qint64 elapsed_seconds);

// The cells of a result's row in the results table: the address,
// "{received} из {total}", the elapsed time, the status; a unit without
// connection ("Нет связи") shows "-" for both count and time.
QStringList reading_result_cells(const MZOReadingResult& result);
