/*
 * Draws an event summary as a column of bands and tells which part of it lies under a given point.
 * The font's line height and the total width determine all the rectangles, and painting and hit
 * testing take them from the same helpers, so a change to a helper moves both. paint() walks down
 * the bands and hands each to paint_band(), which shifts the origin to the band's corner and draws
 * either the axis or one unit. hit() repeats that walk with the same heights and turns the point
 * back into a unit, a code or a timeline bin. Counts are read from the summary on each call, so
 * the painter holds only fonts and sizes of its own.
 */
#include "report/summary_painter.h"

#include "core/naive_seconds.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

// This number both sizes a unit's band in band_height() and caps the codes drawn by paint_unit();
// separate numbers could push codes past the band's end.
constexpr int CODE_LINES = DEFAULT_FREQUENT_CODES;
// Lines above the codes: title, swatches, first and last moment.
constexpr int INFO_LINES = 3;
// A tick's height is a share of its strip's: a burst of this many fills it.
constexpr int TICKS_PER_STRIP = 8;
const QColor TEXT_COLOUR(Qt::black);
const QColor FRAME_COLOUR(0x99, 0x99, 0x99);
const QColor STRIP_BACKGROUND(0xe4, 0xe4, 0xe4);
// The last number is the alpha out of 255: outline and separators let the row colour beneath show
// through.
const QColor TICK_OUTLINE(0, 0, 0, 110);
const QColor TICK_SEPARATOR(255, 255, 255, 160);
// Thin lines of a set width: a PDF file draws a zero-width (cosmetic) line as
// a filled outline, many times longer.
constexpr qreal LINE_WIDTH = 0.5;

QColor fill_of(const QString& colour)
{
    const QColor fill(colour);
    return fill.isValid() ? fill : QColor(Qt::lightGray);
}

}  // namespace

SummaryPainter::SummaryPainter(const EventSummary& summary, const QFont& font, qreal width)
    : summary_(summary), font_(font), bold_(font), width_(width)
{
    bold_.setBold(true);
    // Measured from the font alone, without a painter, so heights are known before anything is
    // drawn. Rounded up to a whole number: a font 16 high gives 19.2 and so 20.
    line_height_ = std::ceil(QFontMetricsF(font_).height() * 1.2);
}

qreal SummaryPainter::info_width() const
{
    // The left column takes 42% of the width, kept between 22 and 36 line heights. With lines of
    // 20 the limits are 440 and 720: a width of 1000 gives 440 rather than 420, and 2000 gives 720
    // rather than 840. The inner min() stops the column from outgrowing a painting narrower than
    // 22 lines, where it takes the whole width.
    return std::clamp(width_ * 0.42, std::min(width_, 22 * line()), 36 * line());
}

qreal SummaryPainter::band_height(int band) const
{
    if (band == 0)
        return 2.5 * line();
    // The added line is the margin, half above the content and half below. A unit with fewer codes
    // still gets the full height, so all unit bands are equally high.
    return (INFO_LINES + CODE_LINES) * line() + line();
}

qreal SummaryPainter::height() const
{
    qreal total = 0;
    for (int band = 0; band < band_count(); ++band)
        total += band_height(band);
    return total;
}

QRectF SummaryPainter::title_rect() const
{
    return QRectF(0, line() / 2, info_width(), line());
}

QRectF SummaryPainter::code_rect(int index) const
{
    return QRectF(0, line() / 2 + (INFO_LINES + index) * line(), info_width(), line());
}

QRectF SummaryPainter::strip_rect(int band) const
{
    const qreal left = info_width() + line() / 2;
    // When the left column takes the whole width, the remainder is negative; the floor of 1 keeps
    // the strip a valid rectangle, since hit() divides by its width.
    return QRectF(left, line() / 2, std::max<qreal>(1, width_ - left - 1), band_height(band) - line());
}

void SummaryPainter::paint(QPainter& painter) const
{
    qreal top = 0;
    for (int band = 0; band < band_count(); ++band) {
        paint_band(painter, band, QPointF(0, top));
        top += band_height(band);
    }
}

void SummaryPainter::paint_band(QPainter& painter, int band, QPointF top_left) const
{
    // The shift of the origin and the pens, fonts and brushes set while drawing a band end at
    // restore(), so the next band starts from the caller's state.
    painter.save();
    painter.translate(top_left);
    painter.setPen(TEXT_COLOUR);
    painter.setFont(font_);
    if (band == 0)
        paint_axis(painter);
    else
        paint_unit(painter, summary_.units[size_t(band - 1)], band);
    painter.restore();
}

void SummaryPainter::paint_axis(QPainter& painter) const
{
    const QRectF info(0, 0, info_width(), line());
    painter.setFont(bold_);
    if (summary_.units.empty()) {
        painter.drawText(info, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Нет событий"));
        return;
    }
    painter.drawText(info, Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Событий: %1, МЗО-И: %2").arg(summary_.event_count()).arg(summary_.units.size()));
    painter.setFont(font_);
    // The left edge and width of a strip do not depend on the band, so band 1 stands for all of
    // them and the axis lines up with every strip below. Its height is not used here.
    const QRectF strip = strip_rect(1);
    const QRectF labels(strip.left(), 0, strip.width(), line());
    if (!summary_.first) {
        painter.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Нет событий с датой"));
        return;
    }
    // Relies on `last` being set whenever `first` is.
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, naive_seconds_text(*summary_.first));
    painter.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, naive_seconds_text(*summary_.last));
    painter.drawText(QRectF(strip.left(), line(), strip.width(), line()), Qt::AlignHCenter | Qt::AlignVCenter,
                     QStringLiteral("Временная шкала"));
    painter.setPen(FRAME_COLOUR);
    // A quarter line above the band's end: with lines of 20 the band is 50 high and the axis lies
    // at 45. The five strokes rise from it at the ends and at each quarter of the width.
    const qreal axis = band_height(0) - line() / 4;
    painter.drawLine(QPointF(strip.left(), axis), QPointF(strip.right(), axis));
    for (int tick = 0; tick <= 4; ++tick) {
        const qreal x = strip.left() + strip.width() * tick / 4;
        painter.drawLine(QPointF(x, axis - line() / 3), QPointF(x, axis));
    }
}

void SummaryPainter::paint_unit(QPainter& painter, const UnitSummary& unit, int band) const
{
    const QFontMetricsF metrics(font_);
    const qreal width = info_width();
    painter.setPen(FRAME_COLOUR);
    painter.drawLine(QPointF(0, 0), QPointF(width_, 0));
    painter.setPen(TEXT_COLOUR);

    painter.setFont(bold_);
    const QString title = QStringLiteral("МЗО-И %1").arg(unit.mzo);
    painter.drawText(title_rect(), Qt::AlignLeft | Qt::AlignVCenter, title);
    // Measured with the bold font the title is drawn in; the plain metrics above would misplace
    // the text that follows it.
    const qreal title_width = QFontMetricsF(bold_).horizontalAdvance(title);
    painter.setFont(font_);
    painter.drawText(title_rect().adjusted(title_width + line() / 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("событий: %1").arg(unit.event_count));

    // Swatches of the row colours with their counts.
    qreal x = 0;
    const qreal y = line() / 2 + line();
    const qreal side = std::round(line() * 0.6);
    for (size_t colour = 0; colour < summary_.colours.size(); ++colour) {
        // colour_counts runs parallel to summary_.colours and must have an entry for each of them.
        // Colours without events take no room.
        if (unit.colour_counts[colour] == 0)
            continue;
        const QString count = QString::number(unit.colour_counts[colour]);
        const qreal needed = side + line() / 4 + metrics.horizontalAdvance(count) + line() / 2;
        // Stops at the first swatch that does not fit, leaving out the later ones too. With lines
        // of 20 and a count 16 wide a swatch needs 12 + 5 + 16 + 10 = 43, so a column of 440 holds
        // ten.
        if (x + needed > width)
            break;
        const QRectF swatch(x, y + (line() - side) / 2, side, side);
        painter.fillRect(swatch, fill_of(summary_.colours[colour]));
        painter.setPen(FRAME_COLOUR);
        painter.drawRect(swatch);
        painter.setPen(TEXT_COLOUR);
        painter.drawText(QRectF(x + side + line() / 4, y, needed, line()), Qt::AlignLeft | Qt::AlignVCenter, count);
        x += needed;
    }

    const QString span = unit.first ? QStringLiteral("с %1 по %2").arg(naive_seconds_text(*unit.first),
                                                                       naive_seconds_text(*unit.last))
                                    : QStringLiteral("без даты");
    painter.drawText(QRectF(0, line() / 2 + 2 * line(), width, line()), Qt::AlignLeft | Qt::AlignVCenter, span);

    for (size_t index = 0; index < unit.frequent_codes.size() && index < size_t(CODE_LINES); ++index) {
        const CodeCount& code = unit.frequent_codes[index];
        const QRectF place = code_rect(int(index));
        const QString count = QString::number(code.count);
        const qreal count_width = metrics.horizontalAdvance(count);
        const QString text = QStringLiteral("%1  %2").arg(code.event_code).arg(code.description);
        // The count keeps its place at the right edge; the description gives way, cut with an
        // ellipsis half a line before it.
        painter.drawText(place.adjusted(0, 0, -count_width - line() / 2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideRight, place.width() - count_width - line() / 2));
        painter.drawText(place, Qt::AlignRight | Qt::AlignVCenter, count);
    }

    paint_strip(painter, unit, strip_rect(band));
}

// Each event a tick in its row colour; the ticks of one bin stack from the
// bottom, squeezed together when more than the strip's height would take.
void SummaryPainter::paint_strip(QPainter& painter, const UnitSummary& unit, const QRectF& strip) const
{
    painter.fillRect(strip, STRIP_BACKGROUND);
    if (summary_.first) {
        const qreal bin_width = strip.width() / summary_.bins;
        const qreal tick = std::max<qreal>(2, strip.height() / TICKS_PER_STRIP);
        for (int bin = 0; bin < summary_.bins; ++bin) {
            // The bin's whole total is needed before its first colour is drawn, because it decides
            // how high each tick may be.
            quint32 total = 0;
            for (size_t colour = 0; colour < summary_.colours.size(); ++colour)
                total += summary_.timeline_count(unit, bin, int(colour));
            if (total == 0)
                continue;
            // In a strip 160 high a tick is 20: 4 events stack to 80, while 16 events are squeezed
            // to 10 each and fill the strip exactly.
            const qreal step = std::min(tick, strip.height() / total);
            const qreal left = strip.left() + bin * bin_width;
            // Bins narrower than 2 are still drawn 2 wide, so that a lone event stays visible; its
            // tick then reaches into the next bin.
            const qreal width = std::max<qreal>(bin_width, 2);
            qreal bottom = strip.bottom();
            for (size_t colour = 0; colour < summary_.colours.size(); ++colour) {
                const quint32 count = summary_.timeline_count(unit, bin, int(colour));
                if (count == 0)
                    continue;
                const qreal height = step * count;
                painter.fillRect(QRectF(left, bottom - height, width, height), fill_of(summary_.colours[colour]));
                bottom -= height;
            }
            // The ticks apart while each has room to show.
            if (step >= 4 && total > 1) {
                painter.setPen(QPen(TICK_SEPARATOR, LINE_WIDTH));
                for (quint32 tick_index = 1; tick_index < total; ++tick_index) {
                    const qreal y = strip.bottom() - tick_index * step;
                    painter.drawLine(QPointF(left, y), QPointF(left + width, y));
                }
            }
            // By now `bottom` has climbed to the top of the stack, so the outline encloses all the
            // bin's ticks at once.
            painter.setPen(QPen(TICK_OUTLINE, LINE_WIDTH));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(left, bottom, width, strip.bottom() - bottom));
        }
    }
    // The frame comes after the ticks so that they do not cover it.
    painter.setPen(FRAME_COLOUR);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(strip);
    painter.setPen(TEXT_COLOUR);
}

SummaryHit SummaryPainter::hit(QPointF point) const
{
    qreal top = 0;
    for (int band = 0; band < band_count(); ++band) {
        const qreal height = band_height(band);
        // The upper edge belongs to the band and the lower one to the next, so a point on a border
        // falls into one band only.
        if (point.y() >= top && point.y() < top + height) {
            SummaryHit found;
            if (band == 0)
                return found;
            const UnitSummary& unit = summary_.units[size_t(band - 1)];
            const QPointF inside = point - QPointF(0, top);
            // Set before the part is known: a point in a unit's band that meets no part returns
            // NOTHING but still carries the unit.
            found.mzo = unit.mzo;
            if (title_rect().contains(inside)) {
                found.kind = SummaryHit::UNIT;
                return found;
            }
            for (size_t index = 0; index < unit.frequent_codes.size(); ++index) {
                if (code_rect(int(index)).contains(inside)) {
                    found.kind = SummaryHit::CODE;
                    found.event_code = unit.frequent_codes[index].event_code;
                    return found;
                }
            }
            const QRectF strip = strip_rect(band);
            if (summary_.first && strip.contains(inside)) {
                found.kind = SummaryHit::TIMELINE;
                // The reverse of the bin's left edge in paint_strip(). With 100 bins over a width
                // of 400, an offset of 10 gives bin 2. contains() accepts the right edge too,
                // where the offset of 400 gives 100, and the clamp makes it 99; it needs at least
                // one bin.
                found.bin = std::clamp(int((inside.x() - strip.left()) * summary_.bins / strip.width()), 0,
                                       summary_.bins - 1);
            }
            return found;
        }
        top += height;
    }
    return {};
}
