/*
 * Reads column 0 through the edit role; a value that does not convert gives 0.
 */
#include "support/table_rows.h"

#include <QAbstractItemModel>

QList<qint64> first_column_numbers(const QAbstractItemModel& model)
{
    QList<qint64> numbers;
    for (int row = 0; row < model.rowCount(); ++row)
        numbers.append(model.index(row, 0).data(Qt::EditRole).toLongLong());
    return numbers;
}
