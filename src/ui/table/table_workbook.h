#pragma once
// The export to a workbook from the window: the rows the table shows, in
// the order it shows them, in their table colours.
#include "core/events_codes.h"

#include <QString>

class EventTableModel;

// Throws ExportFileError with a what() fit for the log.
void write_table_workbook(const QString& filename, const EventTableModel& table, const CodesDictionary& colours);
