// The reading run's dialogs. The run itself is the ReadingRunController
// (app/reading_run.h); the window shows what it announces.
//
// A run lives in the progress dialog's modal loop, one unit after another:
// unit_started shows the dialog, and the unit's end closes it and runs the
// result dialog's loop inside it. Between two units (while the worker lets go
// of the port) input waits, so that nothing else starts meanwhile.
#include "ui/main_window.h"

#include "app/duration_text.h"
#include "app/remaining_time.h"
#include "ui/store_writes.h"
#include "ui/table/event_table_model.h"
#include "log/logs_configs.h"
#include "store/crud.h"

#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {

// How long a unit's result stays on screen unless the user closes it sooner.
constexpr int READING_RESULT_SHOWN_MS = 3000;

const QString ERROR_TITLE = QStringLiteral("Ошибка");

}  // namespace

// Construction step: the dialogs every unit and run reuse, "Считать", and
// what the run announces.
void MainWindow::setup_reading()
{
    reading_progress_modal_dialog = std::make_unique<ReadingProgressDialog>(*this);
    succes_reading_modal_dialog = std::make_unique<SuccessReadingSingleMZODialog>();
    succes_reading_modal_dialog->setWindowTitle(QStringLiteral("Успешно"));
    no_succes_reading_modal_dialog = std::make_unique<SuccessReadingSingleMZODialog>();
    no_succes_reading_modal_dialog->setWindowTitle(QStringLiteral("Чтение прекращено"));
    cancelling_reading_process_dialog =
        std::make_unique<CancelingMZOReadingDialog>(QStringLiteral("Подождите, идет отмена чтения..."));

    connect(ui.btn_start_reading, &QPushButton::clicked, this, &MainWindow::select_mzo_adress);

    using R = ReadingRunController;
    connect(&reading_run, &R::unit_started, this, &MainWindow::start_reading_one_mzo);
    connect(&reading_run, &R::new_table_row, this, &MainWindow::add_row_in_table);
    connect(&reading_run, &R::data_rec_trans, this, &MainWindow::set_rec_trans_data);
    connect(&reading_run, &R::tx_rx, this, &MainWindow::get_rx_tx_blink);
    connect(&reading_run, &R::progress_changed, this, &MainWindow::show_reading_progress);
    connect(&reading_run, &R::unit_time_changed, this, &MainWindow::show_reading_times);
    connect(&reading_run, &R::unit_finished, this, &MainWindow::show_unit_result);
    connect(&reading_run, &R::failure_to_show, this, &MainWindow::show_reading_error);
    connect(&reading_run, &R::unit_released, this, [this] { set_loaded_events_count(); });
}

// An accepted address list runs the whole reading from inside the dialog's
// "Применить", so this returns when the run is over.
void MainWindow::select_mzo_adress()
{
    SelectMZOAdressDialog dialog(*this, line_scan);
    // After a scan that found nothing: the dialog gives way to the line's
    // traffic, which a modal dialog would leave unusable.
    connect(&dialog, &SelectMZOAdressDialog::traffic_window_requested, this, [this, &dialog] {
        dialog.reject();
        show_traffic_window();
    });
    dialog.exec();
}

QString MainWindow::line_scan_port() const
{
    return chosen_port();
}

bool MainWindow::is_monitoring_running() const
{
    return monitoring.is_running();
}

bool MainWindow::wait_for_free_line()
{
    return wait_for_stopped_monitoring();
}

void MainWindow::start_reading_all_mzo(const QList<int>& adresses)
{
    const QString port = chosen_port();
    if (const std::optional<QString> refusal = reading_run.refusal(adresses, port, monitoring.is_running())) {
        QMessageBox::warning(this, ERROR_TITLE, *refusal);
        return;
    }
    if (!wait_for_stopped_monitoring())
        return;

    // A store that cannot be written leaves everything as it was.
    if (!write_store(this, store_session.path(), [this] { clear_events_db(store_session); }))
        return;
    start_timer();
    log_info(QStringLiteral("База данных очищена"));
    cancel_filtering();
    table_model->clear();

    reading_run.start(port, adresses);
    // Each pass runs one loop. Once the window is closed or the application
    // quits, the run is left where it stands (its worker stopped): a loop
    // run after a quit returns at once, -1 for a plain event loop.
    while (reading_run.is_run_in_progress() && !is_window_closed) {
        if (reading_progress_modal_dialog->isVisible()) {
            reading_progress_modal_dialog->exec();
            continue;
        }
        QEventLoop between_units;
        connect(&reading_run, &ReadingRunController::unit_started, &between_units, &QEventLoop::quit);
        connect(&reading_run, &ReadingRunController::run_finished, &between_units, &QEventLoop::quit);
        if (between_units.exec(QEventLoop::ExcludeUserInputEvents) < 0)
            leave_jobs();
    }
    if (is_window_closed)
        return;

    reading_statistic_modal_dialog = std::make_unique<SuccessReadingMultipleDialog>();
    reading_statistic_modal_dialog->show();
    add_rows_in_results_reading_table();
    events_origin = EventsOrigin();
    events_origin.kind = EventsOrigin::READING;
    events_origin.results = reading_run.results();
    events_origin.total_events = get_count_of_logs_in_db();
    events_origin.run_seconds = reading_run.run_seconds();
    reading_statistic_modal_dialog->label_count_of_logs_statistic->setText(
        QStringLiteral("Итого записей: %1").arg(events_origin.total_events));
    reading_statistic_modal_dialog->label_final_loading_time->setText(
        QStringLiteral("Общее время чтения: ") + duration_text(std::chrono::seconds(reading_run.run_seconds())));
    reading_statistic_modal_dialog->exec();
    reading_statistic_modal_dialog.reset();
    if (is_window_closed)
        return;

    // Switching sorting on re-sorts the rows by the header's sort column and order.
    ui.table->setSortingEnabled(true);
    update_event_code_filter();
    if (table_model->rowCount() > 0)
        ui.btn_save_to_file->setEnabled(true);
}

// The progress dialog shows the unit; the run's loop above runs its modal loop.
void MainWindow::start_reading_one_mzo(int adress)
{
    ui.table->setSortingEnabled(false);
    reading_progress_modal_dialog->time_passed->setText(QStringLiteral("   ") + duration_text(std::chrono::seconds(0)));
    reading_progress_modal_dialog->show();
    reading_progress_modal_dialog->label_mzo_adress->setText(QStringLiteral("Адрес МЗО-И: %1").arg(adress));
}

void MainWindow::reading_from_mzo_error(const QString& error_msg)
{
    reading_run.take_unit_failure(error_msg);
}

void MainWindow::get_mzo_reading_status(int adress, const QString& status)
{
    reading_run.take_unit_status(adress, status);
}

void MainWindow::add_rows_in_results_reading_table()
{
    fill_mzo_reading_results_table(reading_statistic_modal_dialog->table, reading_run.results());
    reading_statistic_modal_dialog->fit_to_content();
}

// Receivers of the one-second timer, after the running-time clock.

void MainWindow::set_reading_progress_dialog_time()
{
    reading_run.tick_unit_clock();
}

void MainWindow::set_total_reading_time()
{
    reading_run.tick_run_clock();
}

void MainWindow::set_progressbar_value(bool ignored)
{
    reading_run.take_progress(ignored);
}

void MainWindow::set_total_events_count(int total_events_count)
{
    reading_run.take_events_count(total_events_count);
}

void MainWindow::stop_reading_after_finish(bool is_error)
{
    reading_run.take_unit_end(is_error);
}

void MainWindow::cancel_all_mzo_reading(bool ignored)
{
    reading_run.take_cancel_request(ignored);
}

void MainWindow::show_reading_progress(int value)
{
    reading_progress_modal_dialog->progressbar->setValue(value);
}

void MainWindow::show_reading_times(qint64 elapsed_seconds, double remaining_seconds)
{
    reading_progress_modal_dialog->time_passed->setText(QStringLiteral("   ") +
                                                        duration_text(std::chrono::seconds(elapsed_seconds)));
    reading_progress_modal_dialog->time_left->setText(remaining_time_text(remaining_seconds));
}

// The unit's end: the progress (and cancelling) dialog closes and the
// unit's result shows for a few seconds.
void MainWindow::show_unit_result(bool is_error)
{
    reading_progress_modal_dialog->close();
    cancelling_reading_process_dialog->close();

    const QString elapsed = duration_text(std::chrono::seconds(reading_run.unit_elapsed_seconds()));
    const qint64 received = reading_run.unit_received_count();
    SuccessReadingSingleMZODialog& dialog = is_error ? *no_succes_reading_modal_dialog : *succes_reading_modal_dialog;
    dialog.show();
    dialog.label_number_of_log_entries->setText(
        is_error ? QStringLiteral("Вычитано:    %1 из %2 ").arg(received).arg(reading_run.unit_events_count())
                 : QStringLiteral("Записей:    %1").arg(received));
    dialog.label_time_passed->setText(QStringLiteral("Время:    ") + elapsed);
    show_reading_result(dialog);
}

void MainWindow::show_reading_error(const QString& error_msg)
{
    QMessageBox::warning(this, ERROR_TITLE, error_msg);
}

// The close timer belongs to this showing: closed early by "Ок" or Esc, the
// dialog is not closed by it again when the next unit reuses it.
void MainWindow::show_reading_result(SuccessReadingSingleMZODialog& dialog)
{
    QTimer close_timer;
    close_timer.setSingleShot(true);
    connect(&close_timer, &QTimer::timeout, &dialog, &QDialog::close);
    close_timer.start(READING_RESULT_SHOWN_MS);
    dialog.exec();
}

// The progress dialog's "Отмена".

void MainWindow::cancel_current_reading_worker()
{
    reading_run.stop_unit();
}

void MainWindow::set_mzo_reading_canceled()
{
    reading_run.cancel_remaining_units();
}

void MainWindow::exec_cancelling_reading_process_dialog()
{
    cancelling_reading_process_dialog->exec();
}

void MainWindow::close_reading_progress_modal_dialog()
{
    reading_progress_modal_dialog->close();
}
