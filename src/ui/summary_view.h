#pragma once
// "Сводка": the summary of the rows the table shows, painted by
// SummaryPainter in a scrolled area. Hovering names the events under the
// pointer; a click on a unit's title, one of its codes or a stretch of its
// timeline announces a filter for the window to apply.
#include "core/event_summary.h"

#include <QDateTime>
#include <QScrollArea>

class SummaryCanvas;

class SummaryView : public QScrollArea {
    Q_OBJECT
public:
    explicit SummaryView(QWidget* parent = nullptr);

    // Shows `summary` of `rows` (which must outlive its use here, or be
    // replaced first); the hover reads the rows again.
    void show_summary(EventSummary summary, const SummaryRows* rows);
    const EventSummary& summary() const { return summary_; }
    // The text the hover shows at `point` of the painting (empty: none).
    QString hover_text(QPointF point) const;
    // What a click at `point` of the painting chooses; announced by the signals below.
    void choose_at(QPointF point);
    SummaryCanvas* canvas() const { return canvas_; }

signals:
    void unit_chosen(qint64 mzo);
    void code_chosen(qint64 mzo, qint64 event_code);
    // The events of unit `mzo` from `first` to `last` (naive, whole seconds).
    void stretch_chosen(qint64 mzo, const QDateTime& first, const QDateTime& last);

private:
    EventSummary summary_;
    const SummaryRows* rows_ = nullptr;
    SummaryCanvas* canvas_ = nullptr;
};
