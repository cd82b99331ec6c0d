#pragma once
// The painted surface of the summary view: as wide as the view, as tall as
// the painting, with the view's hover texts and clicks.
#include "core/event_summary.h"
#include "report/summary_painter.h"

#include <QWidget>

class SummaryView;

class SummaryCanvas : public QWidget {
public:
    explicit SummaryCanvas(SummaryView& view);

    // The painter for the present summary and width.
    SummaryPainter painter_for_width() const;
    // A font of whole pixels, the same size as the widget's.
    QFont pixel_font() const;
    // Takes the height the painting needs at the present width.
    void fit_height();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SummaryView& view_;
};
