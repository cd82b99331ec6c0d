#pragma once
// The summary as a picture: one band per МЗО-И (its counts, colour swatches,
// first and last moment, most frequent codes, and its strip of the timeline)
// under a band with the time axis. The same painting goes on the screen and
// on a report's pages: each band paints on its own, so that a page can take
// the bands that fit it. Sizes are in the painter's logical pixels; the
// font should have a pixel size so that screen and page agree.
#include "core/event_summary.h"

#include <QFont>
#include <QRectF>

class QPainter;

// What lies under a point of the painting.
struct SummaryHit {
    enum Kind { NOTHING, UNIT, CODE, TIMELINE };
    Kind kind = NOTHING;
    qint64 mzo = 0;
    qint64 event_code = 0;  // CODE
    int bin = -1;           // TIMELINE
};

class SummaryPainter {
public:
    // Keeps a reference to `summary`, which must outlive the painter.
    SummaryPainter(const EventSummary& summary, const QFont& font, qreal width);

    // The axis band, then one band per unit (none without events).
    int band_count() const { return 1 + int(summary_.units.size()); }
    qreal band_height(int band) const;
    qreal height() const;
    qreal width() const { return width_; }

    // Paints band `band` with its top left corner at `top_left`.
    void paint_band(QPainter& painter, int band, QPointF top_left) const;
    // Every band, one under the other, from (0, 0).
    void paint(QPainter& painter) const;
    // `point` in the coordinates of paint().
    SummaryHit hit(QPointF point) const;

private:
    // The parts of a unit's band, relative to the band's top left.
    QRectF title_rect() const;
    QRectF code_rect(int index) const;
    QRectF strip_rect(int band) const;
    qreal line() const { return line_height_; }
    qreal info_width() const;
    void paint_axis(QPainter& painter) const;
    void paint_unit(QPainter& painter, const UnitSummary& unit, int band) const;
    void paint_strip(QPainter& painter, const UnitSummary& unit, const QRectF& strip) const;

    const EventSummary& summary_;
    QFont font_;
    QFont bold_;
    qreal width_;
    qreal line_height_;
};
