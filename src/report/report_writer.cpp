/*
 * Writes the report as a PDF, one page per call: front pages with the header, the events' origin
 * and the summary bands, then pages of the events' table. begin() opens the file and divides the
 * content into pages in advance, because each footer shows the total; write_next_page() then
 * paints a page at a time and finish() puts the file in place. QSaveFile holds the output back
 * until then, so a failure or cancel() leaves an earlier file of that name untouched. Nearly all
 * distances are multiples of line_, the height of one text line.
 */
#include "report/report_writer.h"

#include "core/event_columns.h"
#include "core/shown_events.h"

#include "app/duration_text.h"
#include "core/event_columns.h"
#include "core/naive_seconds.h"

#include <QBrush>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

// Logical pixels of 1/96 inch, as on a screen, so that the summary paints on
// a page as it does in the window.
constexpr int PAGE_RESOLUTION = 96;
constexpr qreal MARGIN_MM = 15;
// At 96 pixels to the inch, 10 pixels are 7.5 points and the title's 16 are 12 points.
constexpr int FONT_PIXELS = 10;
constexpr int TITLE_PIXELS = 16;
constexpr qreal LOGO_SIDE = 48;
const QColor GRID_COLOUR(0x99, 0x99, 0x99);
// Thin lines of a set width: a PDF file draws a zero-width (cosmetic) line as
// a filled outline, many times longer.
constexpr qreal LINE_WIDTH = 0.5;


// The events' table has the event columns; the last one, the description,
// takes the rest of the width.
constexpr int COLUMN_COUNT = EVENT_COLUMN_COUNT;

// Sizes are set in pixels, not points, so that text measured without the PDF device does not
// depend on the screen's resolution and fits the page as measured. The application object has to
// exist, since its font is the base.
QFont pixel_font(int pixels, bool bold = false)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace

QString program_version()
{
    return QStringLiteral(MZO_VERSION);
}

QString report_file_name(const QDateTime& made_at)
{
    // Only the day goes into the name, so two reports made on one day get the same one.
    return QStringLiteral("Отчёт МЗО-И %1.pdf").arg(made_at.date().toString(QStringLiteral("yyyy-MM-dd")));
}

ReportWriter::ReportWriter(const QString& path, ReportHeader header, const EventSummary& summary,
                           const ShownEvents& events)
    : path_(path), header_(std::move(header)), summary_(summary), events_(events),
      font_(pixel_font(FONT_PIXELS)), bold_(pixel_font(FONT_PIXELS, true)), title_font_(pixel_font(TITLE_PIXELS, true))
{
    // Rounded up to whole pixels: a font height of 11.6 gives 14.5 and so a line of 15.
    line_ = std::ceil(QFontMetricsF(font_).height() * 1.25);
}

ReportWriter::~ReportWriter()
{
    // Drops a file that was begun but not finished; after a successful finish() there is nothing
    // left to cancel.
    cancel();
}

// Keeps the reason for the caller, as cancel() destroys the file object it came from, and returns
// false so that a failing step can return the call itself.
bool ReportWriter::fail(const QString& why)
{
    error_ = why;
    cancel();
    return false;
}

bool ReportWriter::begin()
{
    file_ = std::make_unique<QSaveFile>(path_);
    if (!file_->open(QIODevice::WriteOnly))
        return fail(file_->errorString());
    // The painter draws on the PDF writer, which writes into the file, so they have to be taken
    // down in the reverse order, as finish() and cancel() do.
    pdf_ = std::make_unique<QPdfWriter>(file_.get());
    pdf_->setResolution(PAGE_RESOLUTION);
    pdf_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                    QMarginsF(MARGIN_MM, MARGIN_MM, MARGIN_MM, MARGIN_MM), QPageLayout::Millimeter));
    pdf_->setTitle(QStringLiteral("Отчёт МЗО-И"));
    pdf_->setCreator(QStringLiteral("Журнал МЗО-И ") + header_.version);
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(pdf_.get()))
        return fail(file_->errorString());

    const QRect page = pdf_->pageLayout().paintRectPixels(PAGE_RESOLUTION);
    // The painter's origin is the corner inside the margins. The two lines taken off the height
    // are a blank one and the footer's.
    body_ = QRectF(0, 0, page.width(), page.height() - 2 * line_);
    summary_painter_ = std::make_unique<SummaryPainter>(summary_, font_, body_.width());

    // The front pages: the header and the origin, then the units' bands as
    // each page takes them (at least one), under the heading (once) and the
    // time axis (on every page, so that each page's strips read alone).
    const qreal axis = summary_painter_->band_height(0);
    const qreal heading = 1.5 * line_;
    FrontPage page_layout;
    page_layout.header = true;
    qreal used = header_height() + origin_height();
    bool heading_placed = false;
    // Band 0 is the time axis, so the units' bands start at 1.
    for (int band = 1; band < summary_painter_->band_count(); ++band) {
        const bool first_on_page = page_layout.band_end == page_layout.first_band;
        qreal needed = summary_painter_->band_height(band) + (first_on_page ? axis + (heading_placed ? 0 : heading) : 0);
        // A band moves to a new page only when this one already holds something; an empty page
        // takes even a band that is too tall, so the loop cannot stall. With a body of 900, 840
        // used, an axis of 30, a heading of 22.5 and a band of 60, the need is 112.5: the header
        // stays alone on its page and the next one starts with 112.5 used.
        if (used + needed > body_.height() && (!first_on_page || page_layout.header)) {
            front_pages_.push_back(page_layout);
            page_layout = FrontPage();
            page_layout.first_band = page_layout.band_end = band;
            used = 0;
            needed = summary_painter_->band_height(band) + axis + (heading_placed ? 0 : heading);
        }
        if (!heading_placed) {
            page_layout.heading = true;
            heading_placed = true;
        }
        used += needed;
        page_layout.band_end = band + 1;
    }
    // Without events: the heading and the axis band, which says so.
    page_layout.heading = page_layout.heading || !heading_placed;
    front_pages_.push_back(page_layout);

    // The events' pages: a heading line and the column headers (two lines) above the rows.
    rows_per_page_ = std::max(1, int((body_.height() - 3 * line_) / line_));
    // Rounds up, with at least one page so that an empty table can say so. With a body of 900 and
    // lines of 15, a page takes (900 - 45) / 15 = 57 rows; 120 events need (120 + 56) / 57 = 3
    // pages.
    events_pages_ = std::max(1, (events_.shown_event_count() + rows_per_page_ - 1) / rows_per_page_);
    page_count_ = int(front_pages_.size()) + events_pages_;
    return true;
}

bool ReportWriter::write_next_page()
{
    if (!painter_ || done())
        return false;
    // The painter's begin() has already opened the first page, so a break comes only before the
    // later ones; breaking after each page would leave a blank one at the end.
    if (pages_written_ > 0)
        pdf_->newPage();
    if (pages_written_ < int(front_pages_.size()))
        paint_front_page(front_pages_[size_t(pages_written_)]);
    else
        paint_events_page(pages_written_ - int(front_pages_.size()));
    // The footer's number is pages_written_ + 1, so it has to be painted before the count goes up.
    paint_footer();
    ++pages_written_;
    // The painting calls give no sign of a failed write, so the file's own state is checked after
    // each page, and a full disk can stop the report early.
    if (file_->error() != QFileDevice::NoError)
        return fail(file_->errorString());
    return true;
}

// A call without a painter, as after cancel() or an earlier finish(), returns false and leaves the
// error text alone.
bool ReportWriter::finish()
{
    if (!painter_)
        return false;
    // Ending the painter writes the rest of the PDF into the file, so it has to come before the
    // commit.
    painter_->end();
    painter_.reset();
    pdf_.reset();
    if (!file_->commit())
        return fail(file_->errorString());
    file_.reset();
    return true;
}

// Works at any stage, also when begin() failed halfway or nothing was begun, since each object is
// checked. The painter is ended while its device still exists.
void ReportWriter::cancel()
{
    if (painter_ && painter_->isActive())
        painter_->end();
    painter_.reset();
    pdf_.reset();
    if (file_)
        file_->cancelWriting();
    file_.reset();
}

// The title's 1.6 lines and three text lines, or the logo if that is taller, plus a blank line:
// with lines of 15, max(48, 69) + 15 = 84. It has to agree with what paint_header() draws, because
// begin() divides the pages by it.
qreal ReportWriter::header_height() const
{
    return std::max(LOGO_SIDE, 1.6 * line_ + 3 * line_) + line_;
}

void ReportWriter::paint_header(QPainter& painter, qreal top) const
{
    qreal left = 0;
    if (!header_.logo.isNull()) {
        painter.drawImage(QRectF(0, top, LOGO_SIDE, LOGO_SIDE), header_.logo);
        left = LOGO_SIDE + line_;
    }
    painter.setFont(title_font_);
    painter.drawText(QRectF(left, top, body_.width() - left, 1.6 * line_), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Отчёт МЗО-И"));
    painter.setFont(font_);
    const QString lines[] = {
        QStringLiteral("Дата и время отчёта: ") + naive_seconds_text(naive_seconds(header_.made_at)),
        QStringLiteral("Порт: ") + header_.port,
        QStringLiteral("Версия программы: ") + header_.version,
    };
    qreal y = top + 1.6 * line_;
    for (const QString& text : lines) {
        painter.drawText(QRectF(left, y, body_.width() - left, line_), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += line_;
    }
}

// For a reading these are the heading, the column titles, a line per result, two lines of totals
// and a blank one, so three results take 8 lines. Any line added to paint_origin() has to be
// counted here, or the summary is painted over it.
qreal ReportWriter::origin_height() const
{
    switch (header_.origin.kind) {
    case EventsOrigin::READING: return (header_.origin.results.size() + 5) * line_;
    case EventsOrigin::FILE:
    case EventsOrigin::MONITORING: return 2 * line_;
    default: return 0;
    }
}

// The file and monitoring lines set no font of their own; they use the one paint_header() leaves
// set.
void ReportWriter::paint_origin(QPainter& painter, qreal top) const
{
    const EventsOrigin& origin = header_.origin;
    const qreal width = body_.width();
    if (origin.kind == EventsOrigin::FILE) {
        painter.drawText(QRectF(0, top, width, line_), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("События загружены из файла: ") + QFileInfo(origin.file_name).fileName());
        return;
    }
    if (origin.kind == EventsOrigin::MONITORING) {
        painter.drawText(QRectF(0, top, width, line_), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("В таблицу добавлены события мониторинга МЗО-И 1"));
        return;
    }
    if (origin.kind != EventsOrigin::READING)
        return;
    painter.setFont(bold_);
    painter.drawText(QRectF(0, top, width, line_), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Результаты чтения МЗО-И"));
    // The results' columns and the unit's line: requests / failed attempts, slowest reply.
    constexpr int COLUMNS = READING_RESULT_COLUMN_COUNT + 1;
    // The columns share the page's width, but none is wider than nine lines.
    const qreal column = std::min(width / COLUMNS, 9 * line_);
    qreal y = top + line_;
    for (int cell = 0; cell < COLUMNS; ++cell)
        painter.drawText(QRectF(cell * column, y, column, line_), Qt::AlignCenter,
                         cell < READING_RESULT_COLUMN_COUNT ? reading_result_title_in_line(READING_RESULT_COLUMNS[cell])
                                                            : QStringLiteral("Запросы / сбои"));
    painter.setFont(font_);
    for (const MZOReadingResult& result : origin.results) {
        y += line_;
        // Cells and titles are matched by position alone, so these have to come in the order of
        // READING_RESULT_COLUMNS, with the line quality last.
        QStringList cells = reading_result_cells(result);
        cells << line_quality_cell(result.quality);
        for (int cell = 0; cell < cells.size(); ++cell)
            painter.drawText(QRectF(cell * column, y, column, line_), Qt::AlignCenter, cells[cell]);
    }
    painter.setPen(GRID_COLOUR);
    // The frame surrounds the titles and the results, hence one line more than there are results;
    // the bold heading above stays outside.
    painter.drawRect(QRectF(0, top + line_, COLUMNS * column, (origin.results.size() + 1) * line_));
    painter.setPen(Qt::black);
    y += line_;
    painter.drawText(QRectF(0, y, width, line_), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Итого записей: %1").arg(origin.total_events));
    y += line_;
    painter.drawText(QRectF(0, y, width, line_), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Общее время чтения: ") + duration_text(std::chrono::seconds(origin.run_seconds)));
}

// Moves down by the same heights that begin() added up; if the two differ, bands run past the body
// or leave gaps.
void ReportWriter::paint_front_page(const FrontPage& page)
{
    QPainter& painter = *painter_;
    painter.setPen(Qt::black);
    painter.setFont(font_);
    qreal top = 0;
    if (page.header) {
        paint_header(painter, top);
        top += header_height();
        paint_origin(painter, top);
        top += origin_height();
    }
    if (page.heading) {
        painter.setFont(title_font_);
        painter.drawText(QRectF(0, top, body_.width(), 1.5 * line_), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Сводка"));
        painter.setFont(font_);
        top += 1.5 * line_;
    }
    // The axis is painted when the page has bands, or has the heading without any. A page that
    // holds only the header gets none.
    if (page.heading || page.band_end > page.first_band) {
        summary_painter_->paint_band(painter, 0, QPointF(0, top));
        top += summary_painter_->band_height(0);
    }
    for (int band = page.first_band; band < page.band_end; ++band) {
        summary_painter_->paint_band(painter, band, QPointF(0, top));
        top += summary_painter_->band_height(band);
    }
}

// Returns one edge more than there are columns: column n lies between edges n and n + 1.
std::vector<qreal> ReportWriter::column_edges() const
{
    const QFontMetricsF metrics(font_);
    const qreal padding = line_ / 2;
    std::vector<qreal> edges{0};
    for (int column = 0; column < COLUMN_COUNT - 1; ++column) {
        // The widest text a column holds, besides its header's words.
        qreal width = metrics.horizontalAdvance(QString::fromUtf8(EVENT_COLUMNS[column].widest));
        // The titles wrap between words, so a column needs room only for the longest word,
        // measured in the bold font they are painted in.
        const QStringList words =
            QString::fromUtf8(EVENT_COLUMNS[column].title).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& word : words)
            width = std::max(width, QFontMetricsF(bold_).horizontalAdvance(word));
        edges.push_back(edges.back() + width + padding);
    }
    // The last column reaches the body's right side but is at least four lines wide: with lines of
    // 15, a body of 680 and the last edge at 500, the end is max(560, 680) = 680.
    edges.push_back(std::max(edges.back() + 4 * line_, body_.width()));
    return edges;
}

// Pages count from 0 here. With 57 rows to a page and 120 events, page 2 has first = 114 and end =
// 120, and its heading reads 115–120 of 120.
void ReportWriter::paint_events_page(int events_page)
{
    QPainter& painter = *painter_;
    const int rows = events_.shown_event_count();
    const int first = events_page * rows_per_page_;
    const int end = std::min(rows, first + rows_per_page_);
    const std::vector<qreal> edges = column_edges();
    const qreal width = edges.back();

    painter.setPen(Qt::black);
    painter.setFont(bold_);
    const QString heading = rows == 0 ? QStringLiteral("События: нет")
                                      : QStringLiteral("События: %1–%2 из %3").arg(first + 1).arg(end).arg(rows);
    painter.drawText(QRectF(0, 0, width, line_), Qt::AlignLeft | Qt::AlignVCenter, heading);

    const qreal header_top = line_;
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        const QRectF cell(edges[size_t(column)], header_top, edges[size_t(column) + 1] - edges[size_t(column)],
                          2 * line_);
        painter.drawText(cell, Qt::AlignCenter | Qt::TextWordWrap,
                         QString::fromUtf8(EVENT_COLUMNS[column].title));
    }

    painter.setFont(font_);
    const QFontMetricsF metrics(font_);
    qreal y = header_top + 2 * line_;
    for (int row = first; row < end; ++row, y += line_) {
        const Event event = events_.shown_event(row);
        const QString colour = events_.shown_colour(row);
        // The colour is filled in before the row's texts, and the grid is drawn after all rows, so
        // neither is covered.
        if (!colour.isEmpty())
            painter.fillRect(QRectF(0, y, width, line_), QColor(colour));
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            const qreal left = edges[size_t(column)];
            const qreal cell_width = edges[size_t(column) + 1] - left;
            const QString text = event_cell_text(event, column);
            // The description can be of any length, so it is cut with an ellipsis to keep the row
            // on one line.
            if (column == COLUMN_COUNT - 1) {
                const qreal inset = line_ / 4;
                painter.drawText(QRectF(left + inset, y, cell_width - 2 * inset, line_), Qt::AlignLeft | Qt::AlignVCenter,
                                 metrics.elidedText(text, Qt::ElideRight, cell_width - 2 * inset));
            } else {
                painter.drawText(QRectF(left, y, cell_width, line_), Qt::AlignCenter, text);
            }
        }
    }

    // The grid over the headers and rows.
    painter.setPen(QPen(GRID_COLOUR, LINE_WIDTH));
    // y is now the bottom of the last row, or of the headers when there are no rows, so the grid
    // ends with the page's own rows.
    for (qreal edge : edges)
        painter.drawLine(QPointF(edge, header_top), QPointF(edge, y));
    painter.drawLine(QPointF(0, header_top), QPointF(width, header_top));
    // Starts under the two-line headers and includes the bottom line: with lines of 15 and two
    // rows, y is 75 and the lines fall at 45, 60 and 75.
    for (qreal line_y = header_top + 2 * line_; line_y <= y + 0.5; line_y += line_)
        painter.drawLine(QPointF(0, line_y), QPointF(width, line_y));
    painter.setPen(Qt::black);
}

void ReportWriter::paint_footer()
{
    QPainter& painter = *painter_;
    painter.setPen(Qt::black);
    painter.setFont(font_);
    // This is the second of the two lines begin() kept free below the body; the first stays blank.
    painter.drawText(QRectF(0, body_.bottom() + line_, body_.width(), line_), Qt::AlignCenter,
                     QStringLiteral("стр. %1 из %2").arg(pages_written_ + 1).arg(page_count_));
}
