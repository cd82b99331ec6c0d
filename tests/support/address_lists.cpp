/*
 * Builds number lists with both ends included and renders them: range(1, 3) shows as "[1, 2, 3]",
 * range(3, 1) as "[]".
 */
#include "support/address_lists.h"

#include <QStringList>

QList<int> range(int first, int last)
{
    QList<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers << n;
    return numbers;
}

std::string as_text(const QList<int>& adresses)
{
    QStringList parts;
    for (int n : adresses)
        parts << QString::number(n);
    return "[" + parts.join(", ").toStdString() + "]";
}
