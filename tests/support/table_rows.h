#pragma once
// What a table shows, read back through its model.
#include <QList>

class QAbstractItemModel;

// The first column's value of each row, top to bottom, as a number (the
// event table's "№").
QList<qint64> first_column_numbers(const QAbstractItemModel& model);
