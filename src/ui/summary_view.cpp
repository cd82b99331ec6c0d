/*
 * Holds the summary and a pointer to its rows, and gives the points of the canvas a meaning. The
 * canvas asks the view for hover texts and hands it clicks; both go through the painter's hit
 * test, which names a unit, a code or a timeline bin. Hovering a bin reads the rows again, while a
 * click only emits a signal.
 */
#include "ui/summary_view.h"

#include "core/naive_seconds.h"
#include "ui/summary_canvas.h"

namespace {

// Events a hover names; the rest are counted.
constexpr int HOVER_EVENTS = 8;

}  // namespace

SummaryView::SummaryView(QWidget* parent) : QScrollArea(parent)
{
    canvas_ = new SummaryCanvas(*this);
    canvas_->setObjectName(QStringLiteral("summary_canvas"));
    setWidget(canvas_);
    // The canvas takes the viewport's width, and its minimum height makes the area scroll when the
    // painting is taller.
    setWidgetResizable(true);
}

void SummaryView::show_summary(EventSummary summary, const SummaryRows* rows)
{
    summary_ = std::move(summary);
    rows_ = rows;
    canvas_->fit_height();
    // A new summary can need the same height, and then no resize would bring about a repaint.
    canvas_->update();
}

QString SummaryView::hover_text(QPointF point) const
{
    const SummaryHit hit = canvas_->painter_for_width().hit(point);
    switch (hit.kind) {
    case SummaryHit::UNIT: return QStringLiteral("Показать события МЗО-И %1").arg(hit.mzo);
    case SummaryHit::CODE:
        return QStringLiteral("Показать события МЗО-И %1 с кодом %2").arg(hit.mzo).arg(hit.event_code);
    case SummaryHit::TIMELINE: break;
    default: return {};
    }
    // Null until show_summary has been given rows; unit and code hits need none and were answered
    // above.
    if (!rows_)
        return {};
    const qint64 first = summary_.bin_first(hit.bin);
    const qint64 last = summary_.bin_last(hit.bin);
    const std::vector<int> found = rows_between(*rows_, hit.mzo, first, last, HOVER_EVENTS);
    if (found.empty())
        return {};
    QStringList lines;
    for (int row : found) {
        const SummaryRow values = rows_->summary_row(row);
        const SummaryLook look = rows_->summary_look(values.look);
        lines << QStringLiteral("%1  %2  %3").arg(naive_seconds_text(*values.seconds)).arg(look.event_code).arg(look.description);
    }
    // rows_between stops at HOVER_EVENTS, so the full number comes from the summary, added up over
    // the colours of this unit's bin. With 11 events in the bin, 8 are named and the last line
    // counts 3 more.
    qint64 in_bin = 0;
    for (const UnitSummary& unit : summary_.units) {
        if (unit.mzo != hit.mzo)
            continue;
        for (size_t colour = 0; colour < summary_.colours.size(); ++colour)
            in_bin += summary_.timeline_count(unit, hit.bin, int(colour));
    }
    if (in_bin > qint64(found.size()))
        lines << QStringLiteral("… и ещё %1").arg(in_bin - qint64(found.size()));
    return QStringLiteral("МЗО-И %1\n").arg(hit.mzo) + lines.join(QLatin1Char('\n'));
}

void SummaryView::choose_at(QPointF point)
{
    const SummaryHit hit = canvas_->painter_for_width().hit(point);
    switch (hit.kind) {
    case SummaryHit::UNIT: emit unit_chosen(hit.mzo); break;
    case SummaryHit::CODE: emit code_chosen(hit.mzo, hit.event_code); break;
    case SummaryHit::TIMELINE:
        emit stretch_chosen(hit.mzo, naive_date_time(summary_.bin_first(hit.bin)),
                            naive_date_time(summary_.bin_last(hit.bin)));
        break;
    default: break;
    }
}
