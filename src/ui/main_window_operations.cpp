// The window's operations: each hands a user's command or a job's
// announcement to the screen that shows it, or to the jobs.
#include "ui/main_window.h"

#include "log/logs_configs.h"
#include "ui/dialogs/select_port_dialog.h"
#include "ui/file_screens.h"
#include "ui/reading_screens.h"
#include "ui/status_bar_view.h"
#include "ui/table_contents.h"
#include "ui/waiting_dialogs.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

namespace {

const QString START_MONITORING_TEXT = QStringLiteral("Начать мониторинг");

}  // namespace

// Event table

void MainWindow::add_row_in_table(const Event& event)
{
    contents->add_row(event);
}

void MainWindow::monitoring_add_row_in_table(const Event& event)
{
    contents->add_monitoring_row(event);
}

// Status bar

void MainWindow::set_statusbar_time()
{
    status_bar->count_second();
}

void MainWindow::set_rec_trans_data(int trans, int rec)
{
    jobs_.add_traffic(trans, rec);
}

void MainWindow::set_loaded_events_count(bool)
{
    status_bar->show_stored_count();
}

void MainWindow::get_rx_tx_blink(const QString& text)
{
    status_bar->blink(text);
}

void MainWindow::rx_tx_blink(const QString& command)
{
    status_bar->set_lamp(command);
}

qint64 MainWindow::get_count_of_logs_in_db()
{
    return jobs_.stored_events_count();
}

// Port choice: a fresh dialog each time, so the list, the selection and the
// remember flag are read anew. A dialog closed without "Ок" hands over "Не выбран".
void MainWindow::select_port()
{
    SelectPortDialog dialog(jobs_.store());
    dialog.exec();
    jobs_.set_port(dialog.selected_port);
    log_info(QStringLiteral("Подключение к порту ") + dialog.selected_port);
}

// Reading run

void MainWindow::select_mzo_adress()
{
    readings->select_mzo_adress();
}

void MainWindow::start_reading_all_mzo(const QList<int>& adresses, bool add_to_read)
{
    readings->start_reading_all_mzo(adresses, add_to_read);
}

void MainWindow::start_reading_one_mzo(int adress)
{
    ui.table->setSortingEnabled(false);
    readings->start_reading_one_mzo(adress);
}

void MainWindow::add_rows_in_results_reading_table()
{
    readings->add_rows_in_results_reading_table();
}

void MainWindow::set_reading_progress_dialog_time()
{
    jobs_.reading_run().tick_unit_clock();
}

void MainWindow::set_total_reading_time()
{
    jobs_.reading_run().tick_run_clock();
}

void MainWindow::reading_from_mzo_error(const QString& error_msg)
{
    jobs_.reading_run().take_unit_failure(error_msg);
}

void MainWindow::get_mzo_reading_status(int adress, const QString& status)
{
    jobs_.reading_run().take_unit_status(adress, status);
}

void MainWindow::set_progressbar_value(bool ignored)
{
    jobs_.reading_run().take_progress(ignored);
}

void MainWindow::set_total_events_count(int total_events_count)
{
    jobs_.reading_run().take_events_count(total_events_count);
}

void MainWindow::stop_reading_after_finish(bool is_error)
{
    jobs_.reading_run().take_unit_end(is_error);
}

void MainWindow::cancel_all_mzo_reading(bool ignored)
{
    jobs_.reading_run().take_cancel_request(ignored);
}

// Filtering

void MainWindow::filter()
{
    contents->apply_filter();
}

void MainWindow::cancel_filtering()
{
    contents->show_all();
}

void MainWindow::update_filter()
{
    contents->enable_filter();
}

void MainWindow::update_event_code_filter(bool)
{
    contents->update_event_codes();
}

// Export and import

void MainWindow::save_to_file()
{
    files->save_to_file();
}

void MainWindow::download_from_file()
{
    files->download_from_file();
}

void MainWindow::stop_downloading_from_file_after_finish(const QString& filename)
{
    files->show_import_success(filename);
}

void MainWindow::downloading_from_file_error(bool)
{
    files->show_import_failure();
}

// Monitoring: a stop returns at once; the stopped worker may still finish
// its exchange with the unit and send that packet's rows. Whatever needs the
// line or replaces the table meanwhile waits for it (the jobs' rule).

void MainWindow::manage_monitoring()
{
    if (jobs_.monitoring().is_running())
        stop_monitoring();
    else
        start_monitoring();
}

// The table shows every stored event before monitoring's first row comes
// (the jobs' monitoring_starting).
void MainWindow::start_monitoring()
{
    const JobStart start = jobs_.start_monitoring();
    if (!start.started && !start.refusal.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Ошибка"), start.refusal);
}

void MainWindow::stop_monitoring()
{
    ui.btn_monitoring->setText(START_MONITORING_TEXT);
    ui.label_monitoring_process_in_progress->clear();
    jobs_.stop_monitoring();
    set_loaded_events_count();
    contents->settle_after_job();
}

void MainWindow::show_monitoring_modal_dialog(bool show_dialog)
{
    waiting->show_monitoring_burst(show_dialog);
}

void MainWindow::set_sorting_disabled_while_monitoring(bool is_enabled)
{
    ui.table->setSortingEnabled(is_enabled);
}

void MainWindow::monitoring_error(const QString& error_msg)
{
    stop_monitoring();
    QMessageBox::warning(this, QStringLiteral("Ошибка"), error_msg);
}
