#pragma once
// The outcome of one unit of a reading run and its row in the results.
#include "device/client.h"

#include <QString>
#include <QStringList>

#include <iterator>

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
    // Every request of the unit and what it met.
    LineQuality quality;
    // A unit without a single valid reply: what the line carried
    // (line_condition_text); empty otherwise.
    QString line_condition;
};

// "запросов 12, сбоев 2: нет ответа 1, CRC 1, самый долгий ответ 35 мс";
// the causes without a failure left out.
QString line_quality_text(const LineQuality& quality);
// What a result's status cell shows on pointing at it: a failed unit's cause
// (capitalised), then "Что на линии: " and the condition when one was named.
QString reading_status_tooltip(const MZOReadingResult& result);
// What its other cells show: "Линия: " and the quality; empty before any request.
QString reading_line_tooltip(const MZOReadingResult& result);
// The report's cell: "12 / 2, 35 мс" (requests / failed attempts, slowest reply).
QString line_quality_cell(const LineQuality& quality);

// Seconds a unit's reading still needs at the rate so far: the entries left
// divided by the events received per second. `received` and
// `elapsed_seconds` must be above 0; more received than `total` gives a
// negative time.
double remaining_seconds(qint64 total, qint64 received, qint64 elapsed_seconds);

// What a column of the results shows.
enum class ResultColumnKind {
    Address,  // the unit's address
    Count,    // "{received} из {total}"
    Time,     // the elapsed time
    Status,   // the status word; a failed unit's cause goes with it
};

struct ReadingResultColumn {
    ResultColumnKind kind;
    const char* title;        // UTF-8; the results dialog breaks it at '\n', the report writes it on one line
    const char* short_title;  // UTF-8: its header in mzo-read's console table
    int width;                // stated width in the results dialog; the last column stretches
};

// The results' columns: the one list that the results dialog, the report's
// results table and mzo-read's console table are made from, in this order.
inline constexpr ReadingResultColumn READING_RESULT_COLUMNS[] = {
    {ResultColumnKind::Address, "Адрес\nМЗО", "Адрес", 40},
    {ResultColumnKind::Count, "Количество\nзаписей", "Записей", 100},
    {ResultColumnKind::Time, "Время\nчтения", "Время", 65},
    {ResultColumnKind::Status, "Статус", "Статус", 0},
};

inline constexpr int READING_RESULT_COLUMN_COUNT = int(std::size(READING_RESULT_COLUMNS));

// The column that shows the status: a failed unit's cause is told there.
inline constexpr int READING_RESULT_STATUS_COLUMN = READING_RESULT_COLUMN_COUNT - 1;
static_assert(READING_RESULT_COLUMNS[READING_RESULT_STATUS_COLUMN].kind == ResultColumnKind::Status,
              "the status comes last: the results dialog stretches it");

// A column's title on one line, as the report writes it.
QString reading_result_title_in_line(const ReadingResultColumn& column);

// The cells of a result's row, one per column of READING_RESULT_COLUMNS: the
// address, "{received} из {total}", the elapsed time, the status; a unit
// without connection ("Нет связи") shows "-" for both count and time.
QStringList reading_result_cells(const MZOReadingResult& result);
