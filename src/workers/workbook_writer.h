#pragma once
// The events as an Excel workbook (.xlsx), written with libxlsxwriter in its
// constant-memory mode: each row goes to the file as it is added, so a
// million events never sit in memory (only a compact record per event for
// the summary).
//
// Sheet «События»: the table's columns and headers (EVENT_COLUMNS), numbers
// as number cells, the date-time as a date cell shown «ДД.ММ.ГГГГ чч:мм:сс»,
// each row filled with its table colour, the header frozen and filtered,
// column widths fitted to the longest value. A sheet holds 1,048,576 rows,
// the header one of them; later events go on in «События (2)» and so on,
// each with its header. The last sheet «Сводка» holds the summary per unit.
//
// The workbook is written under a temporary name beside the target and
// renamed once complete, so that a failure leaves no file (and an earlier
// file of that name as it was); where the folder takes no new file but the
// target may be written, the target is written directly, as the text export
// does.
#include "core/events_codes.h"
#include "core/models.h"
#include "store/session.h"

#include <QString>

#include <memory>

// Whether `filename` names a workbook (ends in ".xlsx", any case).
bool is_workbook_name(const QString& filename);

class WorkbookWriter {
public:
    // The rows per events sheet, the header's included.
    static constexpr qint64 SHEET_ROWS = 1048576;

    // `colours`: the dictionary the table takes its row colours from; empty:
    // no colours. `sheet_rows` is lowered only by tests, to see sheets split.
    // Throws ExportFileError when the file cannot be made.
    WorkbookWriter(const QString& filename, const CodesDictionary& colours, qint64 sheet_rows = SHEET_ROWS);
    // Unfinished: the temporary file goes and the target stays as it was.
    ~WorkbookWriter();

    // The number of events to come, when known: the summary's records are
    // then kept without growing (and copying) as they come.
    void reserve(qint64 events);
    // Adds the next row. Throws ExportFileError.
    void add(const Event& event);
    // Writes the summary, completes the file and gives it its name. Throws
    // ExportFileError (what() fit for the log).
    void finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Every stored event, in storage order, as a workbook (mzo-read's export).
// Throws ExportFileError or DatabaseError.
void write_workbook_file(const QString& filename, Session& session, const CodesDictionary& colours);
