#include "app/reading_result.h"

#include "app/duration_text.h"

double remaining_seconds(qint64 total, qint64 received, qint64 elapsed_seconds)
{
    const double speed = double(received) / double(elapsed_seconds);
    return double(total - received) / speed;
}

QStringList reading_result_cells(const MZOReadingResult& result)
{
    const bool no_connection = result.status == QStringLiteral("Нет связи");
    const QString count_text =
        no_connection ? QStringLiteral("-")
                      : QStringLiteral("%1 из %2").arg(result.received_events_count).arg(result.total_events_count);
    const QString time_text =
        no_connection ? QStringLiteral("-") : duration_text(std::chrono::seconds(result.elapsed_seconds));
    return {QString::number(result.adress), count_text, time_text, result.status};
}
