#pragma once
// Where the events the program shows came from: the last reading run (with
// its results), an imported file, or monitoring, which adds its events to
// whatever was shown. The report's header tells it.
#include "app/reading_result.h"

#include <QList>
#include <QString>

struct EventsOrigin {
    enum Kind { NONE, READING, FILE, MONITORING };
    Kind kind = NONE;
    // READING: the run's results as its results dialog showed them.
    QList<MZOReadingResult> results;
    qint64 total_events = 0;
    qint64 run_seconds = 0;
    // FILE: the imported file's path.
    QString file_name;
};
