#include "ui/side_windows.h"

#include "app/job_center.h"
#include "ui/dialogs/about_program_dialog.h"
#include "ui/dialogs/help_dialog.h"
#include "ui/dialogs/line_traffic_window.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>

SideWindows::SideWindows(QMainWindow& window_param, JobCenter& jobs_param, const FileChooser& file_chooser_param)
    : QObject(&window_param), window(window_param), jobs(jobs_param), file_chooser(file_chooser_param)
{
    auto* help = new QAction(QStringLiteral("Справка"), &window);
    help->setObjectName(QStringLiteral("action_help"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, &SideWindows::show_help_dialog);
    window.addAction(help);

    auto* about = new QAction(QStringLiteral("О программе"), &window);
    about->setObjectName(QStringLiteral("action_about"));
    connect(about, &QAction::triggered, this, &SideWindows::show_about_program_dialog);
    window.addAction(about);

    // The ring records whether or not the window is open, so it shows the
    // exchanges that led up to a failure.
    auto* traffic = new QAction(QStringLiteral("Обмен с устройствами"), &window);
    traffic->setObjectName(QStringLiteral("action_line_traffic"));
    connect(traffic, &QAction::triggered, this, &SideWindows::show_traffic_window);
    window.addAction(traffic);

    // A right click where no widget has a menu of its own (the toolbar row,
    // the table, the status bar) offers the window's actions.
    window.setContextMenuPolicy(Qt::ActionsContextMenu);
}

void SideWindows::show_traffic_window()
{
    if (!line_traffic_window) {
        line_traffic_window = new LineTrafficWindow(
            jobs.traffic(), file_chooser, traffic_owner ? traffic_owner.data() : static_cast<QWidget*>(&window));
        // Gone once closed: a closed window costs nothing.
        line_traffic_window->setAttribute(Qt::WA_DeleteOnClose);
    }
    line_traffic_window->show();
    line_traffic_window->raise();
    line_traffic_window->activateWindow();
}

void SideWindows::keep_traffic_window_with(QWidget* owner)
{
    traffic_owner = owner;
    QWidget* parent = owner ? owner : static_cast<QWidget*>(&window);
    if (!line_traffic_window || line_traffic_window->parentWidget() == parent)
        return;
    const QRect geometry = line_traffic_window->geometry();
    const bool shown = line_traffic_window->isVisible();
    line_traffic_window->setParent(parent, line_traffic_window->windowFlags());
    line_traffic_window->setGeometry(geometry);
    if (shown)
        line_traffic_window->show();
}

void SideWindows::show_help_dialog()
{
    // One window, kept open beside the main one until the user closes it
    // (it is deleted then); F1 again brings it to the front.
    if (!help_dialog) {
        help_dialog = new HelpDialog(installed_user_guide_path(), &window);
        help_dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    help_dialog->show();
    help_dialog->raise();
    help_dialog->activateWindow();
}

void SideWindows::show_about_program_dialog()
{
    // A fresh dialog each time, discarded once closed.
    AboutProgramDialog dialog;
    dialog.exec();
}
