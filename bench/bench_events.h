#pragma once
// Generated events for the benchmarks of the summary and the report: the
// units' logs one after another, one event every few seconds, codes cycling
// through the dictionary, now and then a burst of one moment.
#include "core/models.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QTime>

// Event `index` of a run in which each unit holds `per_unit` events; `codes`
// as codes_and_descriptions (bench_workdir.h) gives them.
inline Event generated_event(const QList<QPair<qint64, QString>>& codes, qint64 index, qint64 per_unit)
{
    static const QDateTime start = make_naive_datetime(QDate(2024, 1, 1), QTime(0, 0));
    Event event;
    event.id = index + 1;
    event.number = index % per_unit + 1;
    event.mzo = index / per_unit + 1;
    event.date_time = start.addSecs(event.number * 7 - (event.number % 50 < 5 ? event.number % 50 * 7 : 0));
    event.pvn = index % 4;
    event.au = 1;
    event.channel = index % 3;
    const auto& code = codes[int(index % codes.size())];
    event.event_code = code.first;
    event.description = code.second;
    event.addit_param = index % 1000;
    return event;
}
