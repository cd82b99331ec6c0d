#pragma once
// Report: the table's rows, their summary and where they came from, as a
// PDF file the user names; written page by page under a progress dialog.
#include <QObject>

class EventTableModel;
class JobCenter;
class QWidget;
struct FileChooser;

class ReportScreens : public QObject {
    Q_OBJECT
public:
    // Everything named outlives the screens; boxes are owned by `window`.
    ReportScreens(EventTableModel& model, JobCenter& jobs, const FileChooser& file_chooser, QWidget* window);

    void write_report();

private:
    EventTableModel& model;
    JobCenter& jobs;
    const FileChooser& file_chooser;
    QWidget* window;
};
