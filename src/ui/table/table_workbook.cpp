/*
 * Feeds the model's rows to a workbook writer in their shown order, giving it their count first
 * and finishing after the last.
 */
#include "ui/table/table_workbook.h"

#include "ui/table/event_table_model.h"
#include "workers/workbook_writer.h"

void write_table_workbook(const QString& filename, const EventTableModel& table, const CodesDictionary& colours)
{
    WorkbookWriter writer(filename, colours);
    writer.reserve(table.rowCount());
    for (int row = 0; row < table.rowCount(); ++row)
        writer.add(table.shown_event(row));
    writer.finish();
}
