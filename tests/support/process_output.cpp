/*
 * Matches a whole line of `word`, one space and digits; the multiline option lets ^ and $ match at
 * each line.
 */
#include "support/process_output.h"

#include <QRegularExpression>

qint64 stamp(const QString& output, const QString& word)
{
    const QRegularExpression line(QStringLiteral("^%1 (\\d+)$").arg(word), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(output);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}
