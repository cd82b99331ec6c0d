/*
 * Both fills end in add_row, which fetches the model through event_model on each call and lets the
 * table's sorting state decide the place: the header's column and order when sorting is on, the
 * caller's top or bottom when it is off.
 */
#include "ui/table/table_rows.h"

#include "ui/table/event_table_model.h"

#include <QHeaderView>
#include <QTableView>

#include <stdexcept>

namespace {

void add_row(QTableView& table, const Event& event, bool at_top)
{
    EventTableModel& model = event_model(table);
    if (table.isSortingEnabled()) {
        const QHeaderView* header = table.horizontalHeader();
        model.insert_event_sorted(event, header->sortIndicatorSection(), header->sortIndicatorOrder());
    } else {
        model.insert_event(at_top ? 0 : model.rowCount(), event);
    }
}

}  // namespace

EventTableModel& event_model(const QTableView& table)
{
    // The cast also gives null for a table without a model, so that case throws too.
    auto model = qobject_cast<EventTableModel*>(table.model());
    if (!model)
        throw std::logic_error("the event table has no event model");
    return *model;
}

void fill_table_rows(QTableView& table, const Event& event)
{
    add_row(table, event, false);
}

void monitoring_fill_table_rows(QTableView& table, const Event& event)
{
    add_row(table, event, true);
}
