#include "app/reading_result.h"

#include "app/duration_text.h"

double remaining_seconds(qint64 total, qint64 received, qint64 elapsed_seconds)
{
    const double speed = double(received) / double(elapsed_seconds);
    return double(total - received) / speed;
}

QString reading_result_title_in_line(const ReadingResultColumn& column)
{
    return QString::fromUtf8(column.title).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QStringList reading_result_cells(const MZOReadingResult& result)
{
    const bool no_connection = result.status == QStringLiteral("Нет связи");
    QStringList cells;
    for (const ReadingResultColumn& column : READING_RESULT_COLUMNS) {
        switch (column.kind) {
        case ResultColumnKind::Address:
            cells << QString::number(result.adress);
            break;
        case ResultColumnKind::Count:
            cells << (no_connection ? QStringLiteral("-")
                                    : QStringLiteral("%1 из %2")
                                          .arg(result.received_events_count)
                                          .arg(result.total_events_count));
            break;
        case ResultColumnKind::Time:
            cells << (no_connection ? QStringLiteral("-")
                                    : duration_text(std::chrono::seconds(result.elapsed_seconds)));
            break;
        case ResultColumnKind::Status:
            cells << result.status;
            break;
        }
    }
    return cells;
}
