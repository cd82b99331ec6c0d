#pragma once
// The windows beside the main one, offered in its context menu: "Обмен с
// устройствами" (the line's traffic), "Справка" (F1, the user guide) and
// "О программе" (also in the system menu on Windows).
#include <QObject>
#include <QPointer>

class HelpDialog;
class JobCenter;
class LineTrafficWindow;
class QMainWindow;
class QWidget;
struct FileChooser;

class SideWindows : public QObject {
    Q_OBJECT
public:
    // Adds the actions to `window`, whose child the side windows are;
    // `jobs` and `file_chooser` outlive them.
    SideWindows(QMainWindow& window, JobCenter& jobs, const FileChooser& file_chooser);

    // Each is shown beside the window, raised when it is open already.
    void show_traffic_window();
    // A modal dialog blocks every window but those it owns: the traffic
    // window (open or opened meanwhile) belongs under `owner` while it runs,
    // and under the main window again after it (null), where it was and as
    // it was (shown or not).
    void keep_traffic_window_with(QWidget* owner);
    void show_help_dialog();
    // A fresh About dialog, run modally.
    void show_about_program_dialog();

private:
    QMainWindow& window;
    JobCenter& jobs;
    const FileChooser& file_chooser;
    QPointer<LineTrafficWindow> line_traffic_window;
    QPointer<QWidget> traffic_owner;  // null: the main window
    QPointer<HelpDialog> help_dialog;
};
