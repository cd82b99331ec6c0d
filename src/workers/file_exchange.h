#pragma once
// Export to and import from the tab-separated export file (and the import of
// what spreadsheets save; the workbook export is workers/workbook_writer.h). Both stream: a file
// of a million events never sits in memory as a whole or as a list of events.
#include "store/session.h"

#include <QString>

#include <functional>

// Writes every stored event, in storage order, to `filename`, whatever the
// window shows: UTF-8 without a byte-order mark, the header, CR LF after every
// line. The file is written beside the target and takes its place only once
// complete, so a failed write leaves an earlier file of that name as it was.
// Where no file can be made beside the target (its folder allows no new
// files) but the target may be written, the target is written directly; a
// failed write then leaves it incomplete.
// Throws ExportFileError (file cannot be created, written or put in place) or
// DatabaseError, each with a what() fit for the log.
void write_data_to_file(const QString& filename, Session& session);

// The same for the stored events `wanted` accepts (by id; all when empty),
// from id `first_id` on: the archive's entry of one job's rows. Returns the
// number of events written.
qint64 write_events_to_file(const QString& filename, Session& session, qint64 first_id,
                            const std::function<bool(qint64 id)>& wanted = {});

// Replaces the stored events with the events of the export file `filename`,
// all in one transaction of `session`: loads the event-code dictionary afresh
// from the message files, drops the first line unexamined, reads every
// further line (description from the fresh dictionary), deletes the earlier
// events and stores the file's, ids from 1. What a spreadsheet program
// writes is read too, told from the file's first bytes (core/delimited_text.h):
// a workbook (workers/workbook_reader.h), UTF-16 or Windows-1251 text,
// semicolons or commas; its rows are read as core/sheet_rows.h says, and a
// failure names the row (and the sheet). `should_stop` is asked between
// lines; when it answers true nothing is stored and false is returned.
// Returns true once committed. On failure nothing of the file is stored and
// the earlier events stay; throws ExportFileError (file cannot be opened, is
// not UTF-8, a line is bad or its code unknown: what() names the line and the
// field), IncorrectMessageFileException or MessageFileFormatError (message
// files), DatabaseError.
bool read_data_from_file(const QString& filename, Session& session,
                         const std::function<bool()>& should_stop = {});
