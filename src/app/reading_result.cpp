/*
 * Turns the figures of a unit's reading into what the user sees: the cells of the result table,
 * tooltips, the line's quality in a long and a short form, and an estimate of the time left. The
 * functions keep no state and work only from their arguments and the shared column list.
 */
#include "app/reading_result.h"

#include "app/duration_text.h"

// Assumes the average speed so far holds: 25 of 100 events in 10 seconds is 2.5 a second, leaving
// 30 seconds. A usable estimate needs received and elapsed_seconds above 0; with events still to
// come, received 0 gives infinity.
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
    // The status is matched by its exact text, so rewording it where results are made would bring
    // the counts and times back for a unit without connection.
    const bool no_connection = result.status == QStringLiteral("Нет связи");
    QStringList cells;
    // Cells follow the order of the column list, so they stay under their titles when it is
    // rearranged. A kind without a case would add no cell and shift those after it.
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

namespace {

// "38 мс"; "< 1 мс" for a reply faster than half a millisecond.
QString reply_time_text(qint64 microseconds)
{
    // Rounds to the nearest millisecond: 37500 gives 38, 500 gives 1 and 499 gives 0, shown as "<
    // 1 мс".
    const qint64 ms = (microseconds + 500) / 1000;
    return ms < 1 ? QStringLiteral("< 1 мс") : QStringLiteral("%1 мс").arg(ms);
}

}  // namespace

QString line_quality_text(const LineQuality& quality)
{
    QString text = QStringLiteral("запросов %1, сбоев %2").arg(quality.requests).arg(quality.failed());
    // Only causes that occurred are named, for example "запросов 120, сбоев 3: нет ответа 2, CRC
    // 1".
    QStringList causes;
    if (quality.no_reply)
        causes << QStringLiteral("нет ответа %1").arg(quality.no_reply);
    if (quality.bad_crc)
        causes << QStringLiteral("CRC %1").arg(quality.bad_crc);
    if (quality.exception)
        causes << QStringLiteral("исключение %1").arg(quality.exception);
    if (quality.other)
        causes << QStringLiteral("прочие %1").arg(quality.other);
    if (!causes.isEmpty())
        text += QStringLiteral(": ") + causes.join(QStringLiteral(", "));
    if (quality.slowest_reply_us > 0)
        text += QStringLiteral(", самый долгий ответ ") + reply_time_text(quality.slowest_reply_us);
    return text;
}

QString reading_status_tooltip(const MZOReadingResult& result)
{
    QStringList lines;
    if (!result.cause.isEmpty())
        lines << result.cause.left(1).toUpper() + result.cause.mid(1);
    if (!result.line_condition.isEmpty())
        lines << QStringLiteral("Что на линии: ") + result.line_condition;
    return lines.join(QLatin1Char('\n'));
}

QString reading_line_tooltip(const MZOReadingResult& result)
{
    // Without requests there is nothing to tell, and an empty text makes Qt show no tooltip.
    return result.quality.requests > 0 ? QStringLiteral("Линия: ") + line_quality_text(result.quality) : QString();
}

QString line_quality_cell(const LineQuality& quality)
{
    QString text = QStringLiteral("%1 / %2").arg(quality.requests).arg(quality.failed());
    if (quality.slowest_reply_us > 0)
        text += QStringLiteral(", ") + reply_time_text(quality.slowest_reply_us);
    return text;
}
