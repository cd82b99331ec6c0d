// Monitoring: the button that starts and stops it, the notice, the waiting
// dialogs and the table's rows at the top. The job itself is the
// MonitoringController (app/monitoring.h).
//
// A stop returns at once; the stopped worker may still finish its exchange
// with the unit and send that packet's rows. Until it has let go of the port,
// a start of monitoring or a reading run waits for it with the waiting
// dialog, and so do an import and a filter: the late rows must come before
// the table is filled afresh, never on top of it.
#include "ui/main_window.h"

#include "app/start_refusal.h"
#include "log/logs_configs.h"
#include "store/crud.h"
#include "ui/dialogs/downloading_message_dialog.h"
#include "ui/table/event_table_model.h"

#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

namespace {

const QString START_MONITORING_TEXT = QStringLiteral("Начать мониторинг");
const QString STOP_MONITORING_TEXT = QStringLiteral("Остановить мониторинг");
const QString MONITORING_NOTICE = QStringLiteral("Идет процесс мониторинга");
const QString MONITORING_DIALOG_TEXT = QStringLiteral("Подождите, идет чтение новых событий");
const QString PORT_WAIT_DIALOG_TEXT = QStringLiteral("Подождите, мониторинг завершает обмен с МЗО-И");

}  // namespace

void MainWindow::setup_monitoring()
{
    connect(ui.btn_monitoring, &QPushButton::clicked, this, &MainWindow::manage_monitoring);

    using M = MonitoringController;
    connect(&monitoring, &M::waiting_dialog, this, &MainWindow::show_monitoring_modal_dialog);
    connect(&monitoring, &M::new_table_row, this, &MainWindow::monitoring_add_row_in_table);
    connect(&monitoring, &M::data_rec_trans, this, &MainWindow::set_rec_trans_data);
    connect(&monitoring, &M::stored_events_changed, this, [this] { set_loaded_events_count(); });
    connect(&monitoring, &M::tx_rx, this, &MainWindow::get_rx_tx_blink);
    connect(&monitoring, &M::failed, this, &MainWindow::monitoring_error);
    connect(&monitoring, &M::set_sorting_enable, this, &MainWindow::set_sorting_disabled_while_monitoring);
    connect(&monitoring, &M::event_codes_changed, this, [this] { update_event_code_filter(); });
    connect(&monitoring, &M::refill_table, this, &MainWindow::refill_table_beside_monitoring);
    // An import replaces the stored events: monitoring's rows wait for its end.
    connect(&file_import, &FileImportController::import_started, &monitoring, &M::hold_rows);
    connect(&file_import, &FileImportController::import_ended, &monitoring, &M::release_rows);
}

void MainWindow::manage_monitoring()
{
    if (monitoring.is_running())
        stop_monitoring();
    else
        start_monitoring();
}

void MainWindow::start_monitoring()
{
    const QString port = chosen_port();
    if (const std::optional<QString> refusal = no_port_refusal(port)) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"), *refusal);
        return;
    }
    if (!wait_for_stopped_monitoring())
        return;

    cancel_filtering();
    ui.btn_monitoring->setText(STOP_MONITORING_TEXT);
    ui.label_monitoring_process_in_progress->setText(MONITORING_NOTICE);
    ui.table->setSortingEnabled(false);
    start_timer();
    monitoring.start(port);
}

bool MainWindow::wait_for_stopped_monitoring()
{
    if (!monitoring.holds_port())
        return true;
    if (monitoring.releases_port_soon()) {
        // The worker has ended: only its last signals and its release are
        // still on their way, a moment, with no dialog.
        QEventLoop until_released;
        connect(&monitoring, &MonitoringController::port_released, &until_released, &QEventLoop::quit);
        until_released.exec(QEventLoop::ExcludeUserInputEvents);
        return !is_window_closed;
    }
    log_info(QStringLiteral("Порт занят остановленным мониторингом: ожидание завершения его обмена с МЗО-И"));
    // The release comes through this loop once the thread has ended, after
    // every signal of its worker.
    DownloadingMessageDialog dialog(PORT_WAIT_DIALOG_TEXT);
    port_wait_dialog = &dialog;
    connect(&monitoring, &MonitoringController::port_released, &dialog, &QDialog::close);
    dialog.exec();
    return !is_window_closed;
}

void MainWindow::stop_monitoring()
{
    ui.btn_monitoring->setText(START_MONITORING_TEXT);
    ui.label_monitoring_process_in_progress->clear();
    monitoring.stop();

    ui.table->setSortingEnabled(true);
    update_event_code_filter();
    set_loaded_events_count();
    if (table_model->rowCount() > 0)
        ui.btn_save_to_file->setEnabled(true);
}

void MainWindow::show_monitoring_modal_dialog(bool show_dialog)
{
    if (!show_dialog) {
        if (monitoring_dialog)
            monitoring_dialog->close();
        return;
    }
    if (monitoring_dialog)
        return;
    // The burst's rows and counters keep arriving through the dialog's loop;
    // the worker's end of the burst closes it.
    DownloadingMessageDialog dialog(MONITORING_DIALOG_TEXT);
    monitoring_dialog = &dialog;
    dialog.exec();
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

void MainWindow::refill_table_beside_monitoring()
{
    const QList<Event> events = get_all_events(session.value());
    monitoring.rows_shown_up_to(events.isEmpty() ? 0 : events.last().id);
    // Ordered by the header, as monitoring's start shows the table, and left
    // sortable or not as it was.
    const bool sortable = ui.table->isSortingEnabled();
    ui.table->setSortingEnabled(false);
    show_events(events);
    ui.table->setSortingEnabled(true);
    ui.table->setSortingEnabled(sortable);
}
