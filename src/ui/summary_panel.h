#pragma once
// "Сводка": the summary of the rows the table shows, in the table's place
// while the button is checked; a click in it sets the filter to a unit (and
// a code or a stretch of time) and brings the table back.
#include <QDateTime>
#include <QObject>
#include <QPair>

#include <optional>

class EventTableModel;
class JobCenter;
class QTimer;
class TableContents;
struct MainWindowUi;

class SummaryPanel : public QObject {
    Q_OBJECT
public:
    // Everything named outlives the panel, which is a child of `parent`.
    SummaryPanel(const MainWindowUi& ui, EventTableModel& model, JobCenter& jobs, TableContents& contents,
                 QObject* parent);

    void switch_summary_view(bool summary_shown);
    void refresh_summary_view();

private:
    void table_rows_changed();
    // Refused while monitoring runs, with the filter's refusal: then the
    // fields and the view stay as they were.
    void filter_from_summary(qint64 mzo, std::optional<qint64> event_code,
                             std::optional<QPair<QDateTime, QDateTime>> stretch);

    const MainWindowUi& ui;
    EventTableModel& model;
    JobCenter& jobs;
    TableContents& contents;
    QTimer* summary_refresh = nullptr;
};
