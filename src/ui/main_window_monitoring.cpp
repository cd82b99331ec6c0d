// Monitoring: unit 1 watched by a MonitoringWorker in a thread of its own,
// new events added at the top of the table.
//
// One worker on the line at a time. A stop sets the worker's cancel flag,
// which wakes its pauses at once, and returns: the window never waits for the
// worker. The worker ends by itself, mostly at once; but a packet it has
// stored still gets its acknowledging count request with all its attempts and
// pauses, seconds against a unit that has stopped answering. Until the worker
// has ended, the port is busy: a start of monitoring or a reading run waits
// for it with the waiting dialog.
//
// Each start makes a new worker and thread owner, a child of the window; an
// owner deletes itself once its thread has ended and the worker is released.
#include "ui/main_window.h"

#include "device/ports.h"
#include "logs_configs.h"
#include "store/crud.h"
#include "ui/dialogs/downloading_message_dialog.h"
#include "ui/table/event_table_model.h"
#include "workers/monitoring_worker.h"
#include "workers/worker_thread.h"

#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

#include <memory>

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
}

void MainWindow::manage_monitoring()
{
    if (is_monitoring_running)
        stop_monitoring();
    else
        start_monitoring();
}

void MainWindow::start_monitoring()
{
    const QString port = chosen_port();
    if (port == NO_PORT_SELECTED) {
        log_warning(QStringLiteral("Не выбран порт при старте чтения"));
        QMessageBox::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Выберите порт"));
        return;
    }
    if (!wait_for_stopped_monitoring())
        return;

    monitoring_batch_open = false;
    monitoring_rows_held = false;
    monitoring_refill_at_batch_end = false;
    monitoring_rows_shown_up_to_id = 0;
    cancel_filtering();

    ui.btn_monitoring->setText(STOP_MONITORING_TEXT);
    is_monitoring_running = true;
    ui.label_monitoring_process_in_progress->setText(MONITORING_NOTICE);

    auto worker = std::make_unique<MonitoringWorker>(port, startup_dictionaries.store, worker_timing);
    worker->share_unacknowledged_packets(unacknowledged_packets);
    MonitoringWorker* monitoring_widget = worker.get();
    connect(monitoring_widget, &MonitoringWorker::show_downloading_dialog, this,
            &MainWindow::show_monitoring_modal_dialog);
    connect(monitoring_widget, &MonitoringWorker::new_table_row, this, &MainWindow::monitoring_add_row_in_table);
    connect(monitoring_widget, &MonitoringWorker::data_rec_trans, this, &MainWindow::set_rec_trans_data);
    connect(monitoring_widget, &MonitoringWorker::update_total_events_count, this,
            &MainWindow::set_loaded_events_count);
    connect(monitoring_widget, &MonitoringWorker::tx_rx, this, &MainWindow::get_rx_tx_blink);
    connect(monitoring_widget, &MonitoringWorker::reading_error, this, &MainWindow::monitoring_error);
    connect(monitoring_widget, &MonitoringWorker::set_sorting_enable, this,
            &MainWindow::set_sorting_disabled_while_monitoring);
    connect(monitoring_widget, &MonitoringWorker::event_code_filter_update, this,
            &MainWindow::update_event_code_filter);
    // The bounds of each batch, for an import beside monitoring: every batch
    // begins by making the table unsortable and ends with the count's update.
    connect(monitoring_widget, &MonitoringWorker::set_sorting_enable, this, [this](bool sortable) {
        if (!sortable)
            monitoring_batch_open = true;
    });
    connect(monitoring_widget, &MonitoringWorker::update_total_events_count, this,
            &MainWindow::monitoring_batch_ended);

    auto thread = new WorkerThread(std::move(worker), this);
    monitoring_thread = thread;
    connect(thread, &WorkerThread::finished, this, [this, thread] {
        if (monitoring_thread == thread)
            monitoring_thread = nullptr;
        thread->deleteLater();
    });

    ui.table->setSortingEnabled(false);
    start_timer();
    log_info(QStringLiteral("Попытка старта процесса мониторинга"));
    thread->start();
}

WorkerThread* MainWindow::monitoring_thread_on_line()
{
    for (WorkerThread* owner : findChildren<WorkerThread*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Released owners have no worker; an owner not yet started is not on
        // the line. One whose thread has ended but that is not yet released
        // still has signals on their way.
        if (qobject_cast<MonitoringWorker*>(owner->worker()) && owner->is_running())
            return owner;
    }
    return nullptr;
}

bool MainWindow::wait_for_stopped_monitoring()
{
    WorkerThread* holding = monitoring_thread_on_line();
    if (!holding)
        return true;
    if (holding->wait(0)) {
        // The worker has ended: only its last signals and its release are
        // still on their way, a moment, with no dialog.
        QEventLoop until_released;
        connect(holding, &WorkerThread::finished, &until_released, &QEventLoop::quit);
        until_released.exec(QEventLoop::ExcludeUserInputEvents);
        return !is_window_closed;
    }
    log_info(QStringLiteral("Порт занят остановленным мониторингом: ожидание завершения его обмена с МЗО-И"));
    // The owner's `finished` comes through this loop once the thread has
    // ended, after every signal of its worker.
    DownloadingMessageDialog dialog(PORT_WAIT_DIALOG_TEXT);
    port_wait_dialog = &dialog;
    connect(holding, &WorkerThread::finished, &dialog, &QDialog::close);
    dialog.exec();
    return !is_window_closed;
}

void MainWindow::stop_monitoring()
{
    ui.btn_monitoring->setText(START_MONITORING_TEXT);
    is_monitoring_running = false;
    ui.label_monitoring_process_in_progress->clear();

    // No wait: the worker ends by itself (see the top of the file).
    if (monitoring_thread) {
        monitoring_thread->stop();
        monitoring_thread->quit();
    }

    ui.table->setSortingEnabled(true);
    update_event_code_filter();
    set_loaded_events_count();
    if (table_model->rowCount() > 0)
        ui.btn_save_to_file->setEnabled(true);
    log_info(QStringLiteral("Мониторинг остановлен"));
}

void MainWindow::show_monitoring_modal_dialog(bool show_dialog)
{
    if (!show_dialog) {
        if (monitoring_dialog)
            monitoring_dialog->close();
        return;
    }
    // A stopped worker's late request, or one while the dialog is open: no dialog.
    if (!is_monitoring_running || monitoring_dialog)
        return;
    // The batch's rows and counters keep arriving through the dialog's loop;
    // the worker's end of the batch closes it.
    DownloadingMessageDialog dialog(MONITORING_DIALOG_TEXT);
    monitoring_dialog = &dialog;
    dialog.exec();
}

void MainWindow::set_sorting_disabled_while_monitoring(bool is_enabled)
{
    // A batch that a stopped worker began must not leave the table unsortable.
    if (!is_enabled && !is_monitoring_running)
        return;
    ui.table->setSortingEnabled(is_enabled);
}

void MainWindow::monitoring_error(const QString& error_msg)
{
    // A worker already stopped may still report the failure it met meanwhile;
    // only the running worker's failure ends monitoring and is shown.
    if (!is_from_running_monitoring())
        return;
    stop_monitoring();
    QMessageBox::warning(this, QStringLiteral("Ошибка"), error_msg);
}

bool MainWindow::is_from_running_monitoring() const
{
    const QObject* origin = sender();
    if (!origin)
        return true;
    return is_monitoring_running && monitoring_thread && origin == monitoring_thread->worker();
}

void MainWindow::monitoring_batch_ended()
{
    monitoring_batch_open = false;
    if (monitoring_refill_at_batch_end)
        refill_table_beside_monitoring();
}

void MainWindow::release_monitoring_rows_after_import()
{
    if (!monitoring_rows_held)
        return;
    // A batch under way may still bring rows of a packet that the import
    // replaced: its end is awaited. A batch ends also when it fails or stops.
    if (is_monitoring_running && monitoring_batch_open)
        monitoring_refill_at_batch_end = true;
    else
        refill_table_beside_monitoring();
}

void MainWindow::refill_table_beside_monitoring()
{
    monitoring_rows_held = false;
    monitoring_refill_at_batch_end = false;
    const QList<Event> events = get_all_events(session.value());
    monitoring_rows_shown_up_to_id = events.isEmpty() ? 0 : events.last().id;
    // Ordered by the header, as monitoring's start shows the table, and left
    // sortable or not as it was.
    const bool sortable = ui.table->isSortingEnabled();
    ui.table->setSortingEnabled(false);
    show_events(events);
    ui.table->setSortingEnabled(true);
    ui.table->setSortingEnabled(sortable);
}
