#include "app/new_events.h"

QList<UnitNewEvents> new_events_of_entry(Session& store, const QString& events_file)
{
    QList<ArchiveEntry> earlier = ReadingArchive::entries();
    int at = -1;
    for (int index = 0; index < earlier.size() && at < 0; ++index) {
        if (earlier[index].events_file == events_file)
            at = index;
    }
    QList<UnitNewEvents> units;
    if (at < 0)
        return units;
    const ArchiveEntry entry = earlier.takeAt(at);
    // Only what was kept before this entry counts as a previous reading.
    earlier.erase(earlier.begin(), earlier.begin() + at);
    for (const ArchiveUnit& unit : entry.units) {
        // The index gives the unit's rows of the file; the store's ids follow
        // from where the entry's rows start.
        if (unit.last_id < unit.first_id)
            continue;
        const qint64 first_id = entry.first_id + unit.first_id - 1;
        const qint64 last_id = entry.first_id + unit.last_id - 1;
        units.append({unit.adress, new_events_of(store, unit.adress, first_id, last_id, earlier)});
    }
    return units;
}

QString new_events_text(const NewEvents& found)
{
    switch (found.kind) {
    case NewEvents::counted:
        return QStringLiteral("новых с %1: %2")
            .arg(found.previous_started.toString(QStringLiteral("dd.MM.yyyy HH:mm")))
            .arg(found.count);
    case NewEvents::unmatched:
        return QStringLiteral("новых: ? (прежнее чтение не найдено: журнал очищен или это другой блок)");
    case NewEvents::first_reading:
        break;
    }
    return QStringLiteral("новых: — (первое чтение)");
}
