/*
 * Builds the filter's text entries from the store's distinct code and description pairs.
 */
#include "ui/filter_codes.h"

#include "store/crud.h"

#include <algorithm>

QStringList get_events_codes(Session& session)
{
    // Sorted as number pairs before formatting: as text, "10 - …" would come before "9 - …".
    QList<QPair<qint64, QString>> codes = get_distinct_codes(session);
    std::sort(codes.begin(), codes.end());
    QStringList entries;
    entries.reserve(codes.size());
    for (const auto& [code, description] : codes)
        entries.append(QStringLiteral("%1 - %2").arg(code).arg(description));
    return entries;
}
