#pragma once
// Filling the event table: one row per event, coloured by its event code.
#include "core/models.h"

class QTableView;
class EventTableModel;

// The event model behind `table`; std::logic_error when it has another model.
EventTableModel& event_model(const QTableView& table);

// Appends a row for `event` at the end of `table`.
void fill_table_rows(QTableView& table, const Event& event);
// Inserts a row for `event` as the first row of `table`.
void monitoring_fill_table_rows(QTableView& table, const Event& event);

// Both fills expect the callers to switch sorting off while they add rows.
// With sorting on, the row goes where the header's sort column and order put
// it, as a table widget would move it once its cells are set.
