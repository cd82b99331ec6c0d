#pragma once
// What is new since the last visit, unit by unit: for each unit of a run's
// archive entry, the events after its previous reading's last one (see
// new_events_of), and the words the faces say it in.
#include "app/reading_archive.h"

#include <QList>
#include <QString>

struct UnitNewEvents {
    int adress = 0;
    NewEvents found;
};

// The units with rows of the entry whose events file is `events_file`,
// against the entries before it; `store` holds the run's rows as the entry
// names them. Empty when there is no such entry.
QList<UnitNewEvents> new_events_of_entry(Session& store, const QString& events_file);

// "новых с 14.05.2026 10:32: 3", "новых: — (первое чтение)" or
// "новых: ? (прежнее чтение не найдено: журнал очищен или это другой блок)".
QString new_events_text(const NewEvents& found);
