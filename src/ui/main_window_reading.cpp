// The reading run: units read one after another into the emptied store and table.
#include "ui/main_window.h"

// Receivers of the one-second timer, after the running-time clock.

void MainWindow::set_reading_progress_dialog_time()
{
}

void MainWindow::set_total_reading_time()
{
    total_reading_progress_time = total_reading_progress_time.addSecs(1);
}

// The worker reports 0 first, then the unit's real count once it has read it;
// an import reports the number of stored events.
void MainWindow::set_total_events_count(int total_events_count)
{
    count_of_log_entries_in_mzo = total_events_count;
}
