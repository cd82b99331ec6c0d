// The window's close, and the application's quit: no worker outlives the
// window. Either tells every running worker to stop (its pauses wake at
// once, it closes its port) and ends every nested loop of the window (the
// reading run's, the waits for a stopped monitoring worker, the waiting and
// result dialogs); the window's destruction, right after the event loop has
// ended, waits for their threads, so the process never ends with a worker
// still on the line. A monitoring worker that has stored a packet first
// completes its acknowledgement (at most three attempts, the window already
// gone), so that the unit does not hand that packet out again.
//
// A quit ends every event loop that runs and makes every later one return at
// once, so a nested loop that is run again after it would spin for ever: the
// window notes the quit (its event, the critical-error handler's way, or the
// system's session end) and its loops stop there.
#include "ui/main_window.h"

#include "ui/dialogs/downloading_message_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>

void MainWindow::setup_close()
{
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(this);
    connect(application, &QCoreApplication::aboutToQuit, this, &MainWindow::leave_jobs);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (monitoring.is_running())
        stop_monitoring();
    leave_jobs();
    QMainWindow::closeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
        leave_jobs();
    return QMainWindow::eventFilter(watched, event);
}

// Touches neither the store nor the widgets' contents: a quit may come from
// the critical-error handler of a failing store, and nothing here may fail.
void MainWindow::leave_jobs()
{
    is_window_closed = true;
    stop_jobs();
    // A dialog still open would keep its loop, and with it the program, from
    // ending. The import's dialog, once closed, ends the import's modal
    // loop; a stopped import ends without its succeeded or failed signal.
    QDialog* const dialogs[] = {monitoring_dialog.data(),
                                port_wait_dialog.data(),
                                downloading_from_file_dialog.get(),
                                cancelling_reading_process_dialog.get(),
                                succes_reading_modal_dialog.get(),
                                no_succes_reading_modal_dialog.get(),
                                reading_progress_modal_dialog.get(),
                                reading_statistic_modal_dialog.get()};
    for (QDialog* dialog : dialogs)
        if (dialog)
            dialog->close();
}

void MainWindow::stop_jobs()
{
    reading_run.stop();
    monitoring.stop();
    file_import.stop();
    line_scan.stop();
}

void MainWindow::wait_for_jobs()
{
    reading_run.wait();
    monitoring.wait();
    file_import.wait();
    line_scan.wait();
}
