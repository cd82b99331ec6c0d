#include "app/monitoring.h"

#include "log/logs_configs.h"
#include "workers/monitoring_worker.h"

MonitoringController::MonitoringController(std::shared_ptr<const CodesDictionary> codes_param,
                                           std::shared_ptr<UnacknowledgedPackets> unacknowledged,
                                           QObject* parent)
    : QObject(parent),
      codes(std::move(codes_param)),
      unacknowledged_packets(std::move(unacknowledged)),
      monitoring_thread(this)
{
    connect(&monitoring_thread, &JobThread::released, this, &MonitoringController::port_released);
}

void MonitoringController::start_monitoring(const QString& port)
{
    monitoring_batch_open = false;
    monitoring_rows_held = false;
    monitoring_refill_at_batch_end = false;
    monitoring_rows_shown_up_to_id = 0;
    is_monitoring_running = true;

    auto worker = std::make_unique<MonitoringWorker>(port, codes, store_path, worker_timing);
    worker->share_unacknowledged_packets(unacknowledged_packets);
    using W = MonitoringWorker;
    using M = MonitoringController;
    W* w = worker.get();
    connect(w, &W::show_downloading_dialog, this, &M::show_downloading_dialog);
    connect(w, &W::new_table_row, this, &M::add_row);
    connect(w, &W::data_rec_trans, this, &M::data_rec_trans);
    connect(w, &W::update_total_events_count, this, &M::stored_events_changed);
    connect(w, &W::tx_rx, this, &M::tx_rx);
    connect(w, &W::reading_error, this, &M::monitoring_error);
    connect(w, &W::set_sorting_enable, this, &M::set_sorting_enable);
    connect(w, &W::event_code_filter_update, this, &M::event_codes_changed);
    connect(w, &W::burst_started, this, &M::burst_started);
    connect(w, &W::burst_ended, this, &M::burst_ended);

    log_info(QStringLiteral("Попытка старта процесса мониторинга"));
    monitoring_thread.start(std::move(worker));
}

void MonitoringController::stop_monitoring()
{
    is_monitoring_running = false;
    // No wait: the worker ends by itself (see the header).
    monitoring_thread.stop();
    log_info(QStringLiteral("Мониторинг остановлен"));
}

void MonitoringController::show_downloading_dialog(bool show)
{
    // A stopped worker's late request: no dialog.
    if (show && !is_monitoring_running)
        return;
    emit waiting_dialog(show);
}

void MonitoringController::add_row(const Event& event)
{
    // Set aside while an import replaces the store, or shown already by the
    // refill that followed it.
    if (monitoring_rows_held ||
        (monitoring_rows_shown_up_to_id > 0 && event.id <= monitoring_rows_shown_up_to_id))
        return;
    emit new_table_row(event);
}

void MonitoringController::set_sorting_enable(bool sortable)
{
    // A burst that a stopped worker began must not leave the table unsortable.
    if (!sortable && !is_monitoring_running)
        return;
    emit sorting_allowed(sortable);
}

void MonitoringController::monitoring_error(const QString& message)
{
    // A worker already stopped may still report the failure it met
    // meanwhile; only the running worker's failure ends monitoring.
    if (!is_from_running_monitoring())
        return;
    try {
        emit failed(message);
    } catch (...) {
        // Whoever was to stop monitoring did not get that far.
        if (is_monitoring_running)
            stop_monitoring();
        throw;
    }
}

bool MonitoringController::is_from_running_monitoring() const
{
    return is_monitoring_running && sender() && sender() == monitoring_thread.worker();
}

void MonitoringController::burst_started()
{
    monitoring_batch_open = true;
    emit batch_started();
}

void MonitoringController::burst_ended()
{
    monitoring_batch_open = false;
    try {
        emit batch_ended();
    } catch (...) {
        // The rows are not held back for good.
        if (monitoring_refill_at_batch_end)
            refill();
        throw;
    }
    if (monitoring_refill_at_batch_end)
        refill();
}

void MonitoringController::hold_rows()
{
    if (is_monitoring_running)
        monitoring_rows_held = true;
}

void MonitoringController::release_rows()
{
    if (!monitoring_rows_held)
        return;
    // A burst under way may still bring rows of a packet that the import
    // replaced: its end is awaited. A burst ends also when it fails or stops.
    if (is_monitoring_running && monitoring_batch_open)
        monitoring_refill_at_batch_end = true;
    else
        refill();
}

void MonitoringController::refill()
{
    monitoring_rows_held = false;
    monitoring_refill_at_batch_end = false;
    emit refill_table();
}

void MonitoringController::rows_shown_up_to(qint64 id)
{
    monitoring_rows_shown_up_to_id = id;
}
