#pragma once
// The visit's report as a PDF file (A4): a header (logo, the report's date
// and time, the port, the program's version), where the events came from
// (the last reading run's results, the imported file, or monitoring), the summary with
// its timeline, and the events as the table shows them, rows in their
// colours, column headers on every page, "стр. N из M" at the foot.
//
// Written page by page, so that a caller can show progress and cancel
// between pages; the shown events are read as each page is drawn, so memory
// does not grow with them. The file is written under
// a temporary name beside the chosen one and renamed once complete: a
// cancelled or failed report leaves no file behind (nor replaces one).
#include "app/events_origin.h"
#include "app/reading_result.h"
#include "core/event_summary.h"
#include "report/summary_painter.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class ShownEvents;
class QPainter;
class QPdfWriter;
class QSaveFile;

struct ReportHeader {
    QImage logo;
    QDateTime made_at;
    QString port;
    QString version;
    EventsOrigin origin;
};

// The program's version, as the project states it.
QString program_version();

// "Отчёт МЗО-И ГГГГ-ММ-ДД.pdf" for the day of `made_at`.
QString report_file_name(const QDateTime& made_at);

class ReportWriter {
public:
    // `summary` and `events` must outlive the writer and not change while it writes.
    ReportWriter(const QString& path, ReportHeader header, const EventSummary& summary,
                 const ShownEvents& events);
    ~ReportWriter();

    // Opens the temporary file and lays out the pages; false (with error())
    // when the file cannot be made.
    bool begin();
    int page_count() const { return page_count_; }
    int pages_written() const { return pages_written_; }
    int rows_per_page() const { return rows_per_page_; }
    // Draws the next page; all pages drawn: done(). False (with error())
    // when the file could not take it; then only cancel() is left.
    bool write_next_page();
    bool done() const { return pages_written_ == page_count_; }
    // Completes the file and gives it its name; false (with error()) when
    // the file could not be written, and then no file is left.
    bool finish();
    // Drops the temporary file.
    void cancel();
    QString error() const { return error_; }

private:
    // A page of the first part: the header, the heading, and the units'
    // summary bands first_band..band_end (1 and up) under the time axis (band 0).
    struct FrontPage {
        bool header = false;
        bool heading = false;
        int first_band = 1;
        int band_end = 1;
    };
    qreal header_height() const;
    void paint_header(QPainter& painter, qreal top) const;
    void paint_origin(QPainter& painter, qreal top) const;
    qreal origin_height() const;
    void paint_front_page(const FrontPage& page);
    void paint_events_page(int events_page);
    void paint_footer();
    // Column edges of the events' table, left to right (COLUMN_COUNT + 1).
    std::vector<qreal> column_edges() const;
    bool fail(const QString& why);

    QString path_;
    ReportHeader header_;
    const EventSummary& summary_;
    const ShownEvents& events_;
    QFont font_;
    QFont bold_;
    QFont title_font_;
    qreal line_ = 0;
    QRectF body_;  // the page's body, above the footer
    std::unique_ptr<SummaryPainter> summary_painter_;
    std::vector<FrontPage> front_pages_;
    int rows_per_page_ = 0;
    int events_pages_ = 0;
    int page_count_ = 0;
    int pages_written_ = 0;
    QString error_;

    std::unique_ptr<QSaveFile> file_;
    std::unique_ptr<QPdfWriter> pdf_;
    std::unique_ptr<QPainter> painter_;
};
