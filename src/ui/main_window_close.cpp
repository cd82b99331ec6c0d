// The window's close: no worker outlives the window. Closing tells every
// running worker to stop (its pauses wake at once, it closes its port), and
// the window's destruction, right after the event loop has ended, waits for
// their threads, so the process never ends with a worker still on the line.
// A monitoring worker that has stored a packet first completes its
// acknowledgement (at most three attempts, the window already gone), so that
// the unit does not hand that packet out again.
#include "ui/main_window.h"

#include "ui/dialogs/downloading_message_dialog.h"

#include <QCloseEvent>

void MainWindow::closeEvent(QCloseEvent* event)
{
    is_window_closed = true;
    if (monitoring.is_running())
        stop_monitoring();
    // A reading run goes on behind its modal dialogs; the window's
    // destruction stops it.
    monitoring.worker_thread().stop();
    file_import.worker_thread().stop();
    // A waiting dialog still open would keep the program from ending. The
    // import's dialog, once closed, ends the import's modal loop; a stopped
    // import ends without its finish or error signal.
    if (monitoring_dialog)
        monitoring_dialog->close();
    if (port_wait_dialog)
        port_wait_dialog->close();
    if (downloading_from_file_dialog)
        downloading_from_file_dialog->close();
    QMainWindow::closeEvent(event);
}

void MainWindow::stop_jobs()
{
    reading_run.worker_thread().stop();
    monitoring.worker_thread().stop();
    file_import.worker_thread().stop();
    line_scan.stop();
}

void MainWindow::wait_for_jobs()
{
    reading_run.worker_thread().wait();
    monitoring.worker_thread().wait();
    file_import.worker_thread().wait();
    line_scan.wait();
}
