// The report as a PDF: its text read back with pdftotext (header, where the
// events came from, each unit's counts, every row in the table's order), its
// pages following the rows per page; from the window: the proposed name and
// the remembered folder, a cancel and a failing write leaving no file.
#include "window_fixture.h"

#include "core/events_codes.h"
#include "report/report_writer.h"
#include "store/crud.h"
#include "support/events.h"
#include "support/file_system_faults.h"
#include "support/modal_helpers.h"
#include "support/permission_bits.h"
#include "support/qt_printers.h"
#include "ui/dialogs/report_progress_dialog.h"
#include "ui/table/event_table_model.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The text of a PDF file, laid out as on the page; one string per line.
QStringList pdf_text_lines(const QString& file)
{
    // The trailing "-" sends the tool's text to its standard output, so nothing but the PDF itself
    // is written to the test's folder. The EXPECT checks let the function go on after a failure: a
    // missing tool then gives few or no lines, and the caller's own searches fail too.
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file,
                                             QStringLiteral("-")});
    EXPECT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    QStringList lines;
    // simplified() turns each run of spaces into one. The column padding that -layout puts in
    // disappears, so a table row can be looked up as its cells joined by single spaces, as in "1 4
    // из 4 00:00:05 Успешно".
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n')))
        lines << line.simplified();
    return lines;
}

// Counts the pages with pdfinfo, independently of the writer's own count. Without a "Pages:" line
// the result is -1, which equals no real count, so the comparison in the test fails.
int pdf_pages(const QString& file)
{
    QProcess tool;
    tool.start(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(tool.waitForFinished(60000));
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The line where `wanted` stands, at or after `from`; -1 when none.
int line_of(const QStringList& lines, const QString& wanted, int from = 0)
{
    // A line matches when `wanted` stands anywhere in it, so callers pass text long enough to be
    // told from other lines. A `from` past the end runs no step and gives -1.
    for (int line = from; line < lines.size(); ++line)
        if (lines[line].contains(wanted))
            return line;
    return -1;
}

// Every row of `model`, its cells joined by spaces, on a line of its own
// after the line holding `heading`, in the model's order.
void expect_rows_in_order(const QStringList& lines, const QAbstractItemModel& model, const QString& heading)
{
    // This ASSERT ends only this helper, not the test that called it. Without the heading there is
    // no place to start from, and the row checks would say nothing.
    int after = line_of(lines, heading);
    ASSERT_GE(after, 0) << heading.toStdString();
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.data(model.index(row, column)).toString();
        // The search starts below the last row found, so two rows with equal cells need two lines
        // of their own. Lines in between, such as a page's footer and the next page's header, are
        // skipped over.
        const int line = line_of(lines, cells.join(QLatin1Char(' ')), after + 1);
        EXPECT_GT(line, after) << "row " << row << ": " << cells.join(' ').toStdString();
        // A row that is not found gives -1. The maximum keeps `after` where it was, so the later
        // rows are still checked from the last good place instead of from the top.
        after = std::max(after, line);
    }
}

// Builds `per_unit` events for each of units 1 to 3, so 3 * per_unit in all. The ids run on
// through the units, while the numbers start again at 1 in each: with per_unit 4, the first event
// of unit 2 has id 5 and number 1.
QList<Event> three_units(const CodesDictionary& codes, int per_unit)
{
    QList<Event> events;
    const qint64 unit_codes[] = {1, 3, 4, 101, 106, 2};
    for (qint64 mzo = 1; mzo <= 3; ++mzo) {
        for (int i = 0; i < per_unit; ++i) {
            Event event;
            event.id = events.size() + 1;
            event.number = i + 1;
            // Each unit has its own day, so sorting by time also groups the units. Seconds and
            // minutes come from i: i = 61 gives 09:01:01. The minutes wrap at 60, so event 3600 of
            // a unit has the time of event 0 again.
            event.date_time = at(2021, 3, int(mzo), 9, i / 60 % 60, i % 60);
            event.mzo = mzo;
            event.pvn = i % 3 + 1;
            event.au = 1;
            event.channel = i % 2;
            // The unit shifts the start in the list of codes, so the units begin differently: i =
            // 0 takes index 1 (code 3) for unit 1 and index 3 (code 101) for unit 3.
            event.event_code = unit_codes[(i + mzo) % 6];
            event.addit_param = i * 7;
            event.description = codes.value(event.event_code).first;
            events.append(event);
        }
    }
    return events;
}

// A finished reading of four units, the last without a connection. Its numbers fit
// three_units(codes, 4): three units with 4 of 4 events, 12 in total. The durations are in
// seconds, so 61 must appear as 00:01:01.
ReportHeader reading_header()
{
    ReportHeader header;
    header.logo = QImage(source_path(QStringLiteral("logo/varden-logo.png")));
    header.made_at = at(2026, 12, 16, 12, 5, 9);
    header.port = QStringLiteral("COM7");
    header.version = program_version();
    header.origin.kind = EventsOrigin::READING;
    header.origin.results = {{1, QStringLiteral("Успешно"), 4, 4, 5, {}, {}, {}}, {2, QStringLiteral("Успешно"), 4, 4, 3, {}, {}, {}},
                             {3, QStringLiteral("Успешно"), 4, 4, 61, {}, {}, {}}, {4, QStringLiteral("Нет связи"), 0, 0, 0, {}, {}, {}}};
    header.origin.total_events = 12;
    // Deliberately not the sum of the units' seconds (5 + 3 + 61 = 69): the report has to print
    // this field, 00:01:15, and not add up the rows.
    header.origin.run_seconds = 75;
    return header;
}

// Fixture for the writer without a window. A test fills `model` with show() and writes it with
// write(), which also leaves the page's row capacity in `rows_per_page`. `codes` must stay
// declared before `model`, whose initializer copies it.
class Report : public ::testing::Test {
protected:
    QTemporaryDir folder;
    CodesDictionary codes = get_codes_dictionary(source_path(QStringLiteral("messages")));
    EventTableModel model{std::make_shared<const CodesDictionary>(codes)};

    void show(const QList<Event>& events)
    {
        // Clearing first lets one test show several lists in turn. Each event goes in at the
        // current row count, that is at the end, so the rows keep the order of the list.
        model.clear();
        for (const Event& event : events)
            model.insert_event(model.rowCount(), event);
    }

    // Writes the report of the model's rows; the writer's page count.
    int write(const QString& file, const ReportHeader& header = reading_header())
    {
        // The writer's order of calls is begin(), then write_next_page() until done(), then
        // finish(). The summary comes from the same model the rows are read from, so the model
        // must not change between here and finish().
        const EventSummary summary = summarize(model);
        ReportWriter writer(file, header, summary, model);
        EXPECT_TRUE(writer.begin()) << writer.error().toStdString();
        while (!writer.done())
            EXPECT_TRUE(writer.write_next_page()) << writer.error().toStdString();
        EXPECT_TRUE(writer.finish()) << writer.error().toStdString();
        rows_per_page = writer.rows_per_page();
        return writer.page_count();
    }
    // Zero until write() has run, so a test that sizes its data by it has to write a probe report
    // first.
    int rows_per_page = 0;
};

TEST_F(Report, TextHoldsTheHeaderTheUnitsAndEveryRowInOrder)
{
    show(three_units(codes, 4));
    // The model itself is sorted, so both the report and expect_rows_in_order read the new order.
    // The events of unit 3, on the latest day, come first, starting with the one at 09:00:03.
    model.sort(EventTableModel::DATE_TIME, Qt::DescendingOrder);
    const QString file = folder.filePath(QStringLiteral("отчёт.pdf"));
    write(file);
    const QStringList lines = pdf_text_lines(file);

    for (const char* wanted : {"Отчёт МЗО-И", "Дата и время отчёта: 2026.12.16 12:05:09", "Порт: COM7",
                               "Версия программы: 1.0", "Результаты чтения МЗО-И", "1 4 из 4 00:00:05 Успешно",
                               "3 4 из 4 00:01:01 Успешно", "4 - - Нет связи", "Итого записей: 12",
                               "Общее время чтения: 00:01:15", "Событий: 12, МЗО-И: 3", "МЗО-И 1 событий: 4",
                               "МЗО-И 2 событий: 4", "МЗО-И 3 событий: 4", "стр. 1 из 2", "стр. 2 из 2"})
        EXPECT_GE(line_of(lines, QString::fromUtf8(wanted)), 0) << wanted << "\n" << lines.join('\n').toStdString();

    // The rows as the table shows them (newest first), each on a line of its own.
    expect_rows_in_order(lines, model, QStringLiteral("События: 1–12 из 12"));
}

// Checks the page count on both sides of a page boundary. With 40 rows per page, for example, 120
// events must fill exactly three pages and 121 must open a fourth.
TEST_F(Report, ImportedEventsNameTheirFileAndPagesFollowTheRowsPerPage)
{
    ReportHeader header = reading_header();
    // A fresh origin drops the unit results, the total and the run time of reading_header(), which
    // belong to a reading and not to a file.
    header.origin = EventsOrigin();
    header.origin.kind = EventsOrigin::FILE;
    header.origin.file_name = QStringLiteral("/mnt/флешка/Журнал МЗО-И.txt");

    show(three_units(codes, 1));
    // Three events fit on one page of rows, which the next line makes sure of, so whatever else
    // the probe has are the pages before the rows. The same header is used below, so that number
    // carries over.
    const int front_pages = write(folder.filePath(QStringLiteral("probe.pdf")), header) - 1;
    ASSERT_GT(rows_per_page, 10);
    for (int extra : {0, 1}) {
        // Three full pages of rows, then one row more.
        QList<Event> events = three_units(codes, rows_per_page);
        // One more event of unit 3, copied from the last with the next number. It adds a row but
        // no unit, so the pages before the rows stay as many as in the probe.
        if (extra) {
            Event more = events.last();
            ++more.number;
            events.append(more);
        }
        show(events);
        const QString file = folder.filePath(QStringLiteral("report-%1.pdf").arg(extra));
        const int pages = write(file, header);
        EXPECT_EQ(pages, front_pages + 3 + extra);
        EXPECT_EQ(pdf_pages(file), pages);
        const QStringList lines = pdf_text_lines(file);
        // The file's name follows the colon directly, so a header that printed the whole path
        // would not match.
        EXPECT_GE(line_of(lines, QStringLiteral("События загружены из файла: Журнал МЗО-И.txt")), 0);
        // arg() replaces both places of %1 at once, giving "стр. 5 из 5" for five pages. The last
        // page must carry its own number and the right total.
        EXPECT_GE(line_of(lines, QStringLiteral("стр. %1 из %1").arg(pages)), 0);
    }
}

// Once monitoring has added events, the header no longer describes the last
// reading alone.
TEST_F(Report, AfterMonitoringTheHeaderSaysMonitoringAddedEvents)
{
    ReportHeader header = reading_header();
    header.origin = EventsOrigin();
    header.origin.kind = EventsOrigin::MONITORING;
    show(three_units(codes, 2));
    const QString file = folder.filePath(QStringLiteral("мониторинг.pdf"));
    write(file, header);
    const QStringList lines = pdf_text_lines(file);
    EXPECT_GE(line_of(lines, QStringLiteral("В таблицу добавлены события мониторинга МЗО-И 1")), 0)
        << lines.join('\n').toStdString();
    // Here -1 is the wanted answer: the table of a reading's results must be absent.
    EXPECT_LT(line_of(lines, QStringLiteral("Результаты чтения МЗО-И")), 0);
    expect_rows_in_order(lines, model, QStringLiteral("События: 1–6 из 6"));
}

TEST_F(Report, AFullDiskFailsTheReportSaysWhyAndLeavesNoFile)
{
    SmallFileSystem small(folder.filePath(QStringLiteral("small")), 256 * 1024);
    if (!small.available())
        GTEST_SKIP() << small.why_not.toStdString();
    // 9000 rows against 256 KiB, so that the space runs out during the writing and not at begin(),
    // which has to succeed.
    show(three_units(codes, 3000));
    const EventSummary summary = summarize(model);
    ReportWriter writer(folder.filePath(QStringLiteral("small/отчёт.pdf")), reading_header(), summary, model);
    ASSERT_TRUE(writer.begin()) << writer.error().toStdString();
    bool failed = false;
    while (!writer.done() && !failed)
        failed = !writer.write_next_page();
    // The full disk may show only when the last data is written out, so a failure in finish()
    // counts as much as one in a page.
    if (!failed)
        failed = !writer.finish();
    EXPECT_TRUE(failed);
    EXPECT_FALSE(writer.error().isEmpty());
    // The writer is still in scope here, so the file must be gone once the failing call has
    // returned, not only after the destructor. Hidden files are listed too, to catch a temporary
    // one.
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("small"))).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// ---- From the window ----

class ReportWindow : public WindowTest {
protected:
    // The window with `per_unit` events of units 1-3 in its table; the
    // report's file dialog answers `answer` and records what it proposed.
    MainWindow& window_with_events(int per_unit, const QString& answer)
    {
        MainWindow& w = make_window();
        insert_events(*store, three_units(get_codes_dictionary(), per_unit));
        // The events went straight into the store, past the window, so its table is filled by a
        // click on the filter button. click() does nothing on a disabled button, hence the
        // enabling first.
        w.widgets().btn_filter->setEnabled(true);
        w.widgets().btn_filter->click();
        // The window keeps this function after the helper has returned, so `answer` is captured by
        // value. The same function serves both places of the chooser.
        const FileChooser::Ask save = [this, answer](QWidget*, const QString&, const QString& start, const QString&) {
            proposed << start;
            return answer;
        };
        w.set_file_chooser({save, save});
        return w;
    }
    // Answers the next message box, past the progress dialog that may come
    // first; notes its text.
    void note_boxes()
    {
        // Has to be called before the click that opens the box, because that click returns only
        // after the modal dialogs are done. A dialog that is not a message box is left open, and
        // the wait starts anew.
        when_modal_appears([this](QWidget* modal) {
            auto box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return note_boxes();
            boxes << box->text();
            box->close();
        });
    }
    QStringList proposed;
    QStringList boxes;
};

TEST_F(ReportWindow, ProposesTheDatedNameThenTheRememberedFolder)
{
    QTemporaryDir target;
    const QString file = target.filePath(QStringLiteral("визит.pdf"));
    MainWindow& w = window_with_events(5, file);
    note_boxes();
    w.widgets().btn_report->click();
    ASSERT_EQ(proposed.size(), 1);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(proposed[0], QDir(documents).filePath(report_file_name(QDateTime::currentDateTime())));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Отчёт %1 успешно создан").arg(file)});
    // The stored events as the window's table shows them.
    const QStringList lines = pdf_text_lines(file);
    EXPECT_GE(line_of(lines, QStringLiteral("МЗО-И 3 событий: 5")), 0);
    expect_rows_in_order(lines, *w.widgets().table->model(), QStringLiteral("События: 1–15 из 15"));
    EXPECT_EQ(get_report_folder(*store), target.path());
    EXPECT_EQ(get_save_file_path(*store), std::nullopt);  // the export's own stays apart

    // note_boxes() answers a single message box, so the second report needs its own call.
    note_boxes();
    w.widgets().btn_report->click();
    ASSERT_EQ(proposed.size(), 2);
    // Only the folder is compared: the proposed name depends on the current time.
    EXPECT_EQ(QFileInfo(proposed[1]).absolutePath(), target.path());
}

TEST_F(ReportWindow, CancelledReportLeavesNoFile)
{
    QTemporaryDir target;
    // 21000 events make the report long enough for the click on cancel to arrive while pages are
    // still being written.
    MainWindow& w = window_with_events(7000, target.filePath(QStringLiteral("отчёт.pdf")));
    // "Отмена" once the first pages are written, from the dialog's own loop.
    bool cancelled = false;
    when_modal_appears([&](QWidget* modal) {
        auto dialog = qobject_cast<ReportProgressDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        QObject::connect(dialog->progressbar, &QProgressBar::valueChanged, dialog, [&, dialog](int value) {
            if (value > 0 && !cancelled) {
                cancelled = true;
                // The zero timer delays the click until the bar's signal has returned, so the
                // cancel does not run inside the writing step that moved the bar. `cancelled`
                // keeps later steps from clicking again.
                QTimer::singleShot(0, dialog->btn_cancel, &QPushButton::click);
            }
        });
        // The bar may have moved before this handler saw the dialog. That change gave no signal
        // here, so the cancel is clicked at once.
        if (dialog->progressbar->value() > 0 && !cancelled) {
            cancelled = true;
            dialog->btn_cancel->click();
        }
    });
    w.widgets().btn_report->click();
    // Without this check a report that never reached the cancel could not be told from one that
    // was cancelled.
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(get_report_folder(*store), std::nullopt);
}

TEST_F(ReportWindow, UnwritableFolderSaysWhyAndLeavesNoFile)
{
    QTemporaryDir target;
    const QString file = target.filePath(QStringLiteral("отчёт.pdf"));
    MainWindow& w = window_with_events(5, file);
    // Read and execute without write: the folder can still be listed and entered, but no file can
    // be created in it.
    QFile::setPermissions(target.path(), QFile::ReadOwner | QFile::ExeOwner);
    {
        PermissionBitsEnforced bits;
        note_boxes();
        w.widgets().btn_report->click();
    }
    // Write permission has to come back before the temporary folder is removed at the end of the
    // test.
    QFile::setPermissions(target.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Не удалось записать отчёт в файл %1: ").arg(file))) << boxes[0].toStdString();
    // The reason after the colon comes from the system and differs between platforms, so only its
    // presence is checked: at least four characters beyond the fixed text.
    EXPECT_GT(boxes[0].size(), QStringLiteral("Не удалось записать отчёт в файл %1: ").arg(file).size() + 3);
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace
