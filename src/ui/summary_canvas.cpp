/*
 * Paints the summary and passes pointer events on to the view. Painting, height and hit tests each
 * build a fresh painter from the view's summary and the present width, so they agree on the layout
 * without a cached copy.
 */
#include "ui/summary_canvas.h"

#include "ui/summary_view.h"

#include <QFontInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QToolTip>

#include <cmath>

SummaryCanvas::SummaryCanvas(SummaryView& view) : view_(view)
{
    // Without tracking, move events would come only while a button is held, and the cursor would
    // not change on hover.
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
}

QFont SummaryCanvas::pixel_font() const
{
    QFont pixels = font();
    pixels.setPixelSize(QFontInfo(font()).pixelSize());
    return pixels;
}

SummaryPainter SummaryCanvas::painter_for_width() const
{
    return SummaryPainter(view_.summary(), pixel_font(), width() - 1);
}

void SummaryCanvas::fit_height()
{
    // Rounded up so the last fraction of a pixel fits: 120.2 becomes 121.
    setMinimumHeight(int(std::ceil(painter_for_width().height())));
}

void SummaryCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter_for_width().paint(painter);
}

void SummaryCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The height is worked out from the width, so a new width needs a new fit.
    fit_height();
}

bool SummaryCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto help = static_cast<QHelpEvent*>(event);
        const QString text = view_.hover_text(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // Tooltips end here; the other events must reach the base, which calls the handlers above
        // and below.
        return true;
    }
    return QWidget::event(event);
}

void SummaryCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const SummaryHit hit = painter_for_width().hit(event->pos());
    setCursor(hit.kind == SummaryHit::NOTHING ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void SummaryCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        view_.choose_at(event->pos());
}
