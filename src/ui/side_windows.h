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
struct FileChooser;

class SideWindows : public QObject {
    Q_OBJECT
public:
    // Adds the actions to `window`, whose child the side windows are;
    // `jobs` and `file_chooser` outlive them.
    SideWindows(QMainWindow& window, JobCenter& jobs, const FileChooser& file_chooser);

    // Each is shown beside the window, raised when it is open already.
    void show_traffic_window();
    void show_help_dialog();
    // A fresh About dialog, run modally.
    void show_about_program_dialog();

private:
    QMainWindow& window;
    JobCenter& jobs;
    const FileChooser& file_chooser;
    QPointer<LineTrafficWindow> line_traffic_window;
    QPointer<HelpDialog> help_dialog;
};
