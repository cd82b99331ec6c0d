#pragma once
// Events as tests build and compare them.
#include "core/models.h"

#include <QDateTime>
#include <QList>

// A stored date and time, without a time zone as the store keeps it.
QDateTime at(int year, int month, int day, int hour, int minute, int second);

// The `number` and the `id` of each event, in order.
QList<qint64> numbers_of(const QList<Event>& events);
QList<qint64> ids_of(const QList<Event>& events);
