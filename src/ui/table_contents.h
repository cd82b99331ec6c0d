#pragma once
// What the event table shows: the jobs' rows as they come, every stored
// event, the stored events that meet the ticked filter criteria, and the
// event-code list of the filter.
#include "core/models.h"

#include <QList>
#include <QObject>

#include <optional>

class EventTableModel;
class JobCenter;
class QWidget;
class StatusBarView;
struct EventFilter;
struct MainWindowUi;

class TableContents : public QObject {
    Q_OBJECT
public:
    // Everything named outlives the contents; boxes are owned by `window`.
    TableContents(const MainWindowUi& ui, EventTableModel& model, JobCenter& jobs, StatusBarView& status_bar,
                  QWidget* window);

    // A job's row at the bottom; monitoring's at the top.
    void add_row(const Event& event);
    void add_monitoring_row(const Event& event);
    void clear();
    // The count label: every stored event.
    void show_stored_count();
    // Empties the table, adds `events` in order and sets the count label.
    void show_events(const QList<Event>& events);
    // Every stored event, sorted by the header.
    void show_all();
    // The stored events that meet the criteria, sorted by the header.
    // Refused while monitoring runs; a criterion that is no whole number is
    // told and nothing changes.
    void apply_filter();
    // The refusal of a filter while monitoring runs: its box and log record.
    void refuse_filtering_while_monitoring();
    // After an import beside monitoring: `events`, ordered by the header,
    // sortable or not as the table was.
    void show_beside_monitoring(const QList<Event>& events);
    // A change of a criterion: "Фильтровать" may be pressed once there are events.
    void enable_filter();
    void update_event_codes();
    // A job has ended: the table sorts again, the code list follows the
    // store, and the export is offered when there are rows.
    void settle_after_job();

private:
    // The ticked, non-empty criteria as conditions; on text that is no
    // whole number, warns, logs and returns nothing.
    std::optional<EventFilter> read_filter_criteria();

    const MainWindowUi& ui;
    EventTableModel& model;
    JobCenter& jobs;
    StatusBarView& status_bar;
    QWidget* window;
};
