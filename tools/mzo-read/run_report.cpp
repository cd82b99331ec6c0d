/*
 * Formats a reading run as plain text for printing. The progress line is built from bare numbers,
 * while the table and the line quality notes are built from the same list of results, one row or
 * line per result. Cell texts, durations and quality wording come from helpers shared with the app
 * code.
 */
#include "run_report.h"

#include "app/duration_text.h"

#include <QStringList>

#include <algorithm>
#include <vector>

QString progress_line_text(int adress, qint64 received, qint64 total, qint64 elapsed_seconds,
                           const QString& remaining)
{
    QString text = QStringLiteral("Адрес %1: %2 из %3, прошло %4")
                       .arg(adress)
                       .arg(received)
                       .arg(total)
                       .arg(duration_text(std::chrono::seconds(elapsed_seconds)));
    if (!remaining.isEmpty())
        text += QStringLiteral(", осталось ") + remaining;
    return text;
}

QString results_table_text(const QList<MZOReadingResult>& results)
{
    QStringList titles;
    for (const ReadingResultColumn& column : READING_RESULT_COLUMNS)
        titles << QString::fromUtf8(column.short_title);
    QList<QStringList> rows{titles};
    for (const MZOReadingResult& result : results)
        rows << reading_result_cells(result);
    // There is one width per title, so a row must not have more cells than the header.
    std::vector<int> widths(size_t(rows.first().size()), 0);
    for (const QStringList& row : rows)
        for (int column = 0; column < row.size(); ++column)
            widths[size_t(column)] = std::max(widths[size_t(column)], int(row.at(column).size()));

    QString text;
    for (const QStringList& row : rows) {
        QString line;
        for (int column = 0; column < row.size(); ++column) {
            const bool last = column + 1 == row.size();
            // With a widest cell of 5 characters the column takes 7. The last column is not
            // padded, so lines get no trailing filler.
            line += last ? row.at(column) : row.at(column).leftJustified(widths[size_t(column)] + 2);
        }
        text += line + QLatin1Char('\n');
    }
    return text;
}

QString line_quality_lines(const QList<MZOReadingResult>& results)
{
    QString text;
    for (const MZOReadingResult& result : results) {
        text += QStringLiteral("Адрес %1, линия: %2").arg(result.adress).arg(line_quality_text(result.quality));
        // The condition is added only when the result has one.
        if (!result.line_condition.isEmpty())
            text += QStringLiteral("; что на линии: ") + result.line_condition;
        text += QLatin1Char('\n');
    }
    return text;
}
