// "Обмен с устройствами": an entry of the window's context menu opens the
// line's traffic beside the window. The ring records whether or not the
// window is open, so it shows the exchanges that led up to a failure.
#include "ui/main_window.h"

#include "device/line_traffic.h"
#include "ui/dialogs/line_traffic_window.h"

#include <QAction>

void MainWindow::setup_traffic()
{
    auto* traffic = new QAction(QStringLiteral("Обмен с устройствами"), this);
    traffic->setObjectName(QStringLiteral("action_line_traffic"));
    connect(traffic, &QAction::triggered, this, &MainWindow::show_traffic_window);
    addAction(traffic);
    // A right click where no widget has a menu of its own (the toolbar row,
    // the table, the status bar) offers the window's actions.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void MainWindow::show_traffic_window()
{
    if (!line_traffic_window) {
        line_traffic_window = new LineTrafficWindow(line_traffic, file_chooser, this);
        // Gone once closed: a closed window costs nothing.
        line_traffic_window->setAttribute(Qt::WA_DeleteOnClose);
    }
    line_traffic_window->show();
    line_traffic_window->raise();
    line_traffic_window->activateWindow();
}

LineTrafficWindow* MainWindow::traffic_window() const
{
    return line_traffic_window.data();
}
