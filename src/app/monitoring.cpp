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
    connect(&monitoring_thread, &JobThread::released, this, &MonitoringController::take_release);
}

void MonitoringController::start(const QString& port)
{
    burst_under_way = false;
    rows_ = Rows::passed_on;
    monitoring_rows_shown_up_to_id = 0;
    state_ = State::running;

    auto worker = std::make_unique<MonitoringWorker>(port, codes, store_path, worker_timing);
    worker->share_unacknowledged_packets(unacknowledged_packets);
    using W = MonitoringWorker;
    using M = MonitoringController;
    W* w = worker.get();
    connect(w, &W::show_downloading_dialog, this, &M::take_waiting_dialog);
    connect(w, &W::new_table_row, this, &M::take_row);
    connect(w, &W::data_rec_trans, this, &M::data_rec_trans);
    connect(w, &W::update_total_events_count, this, &M::stored_events_changed);
    connect(w, &W::tx_rx, this, &M::tx_rx);
    connect(w, &W::reading_error, this, &M::take_failure);
    connect(w, &W::set_sorting_enable, this, &M::take_sorting);
    connect(w, &W::event_code_filter_update, this, &M::event_codes_changed);
    connect(w, &W::burst_started, this, &M::take_burst_start);
    connect(w, &W::burst_ended, this, &M::take_burst_end);

    log_info(QStringLiteral("Попытка старта процесса мониторинга"));
    monitoring_thread.start(std::move(worker));
}

void MonitoringController::stop()
{
    // No wait: the worker ends by itself (see the header). A stopped worker
    // still on the line is told again (for a close): its pauses wake at once.
    monitoring_thread.stop();
    if (state_ != State::running)
        return;
    state_ = State::stopping;
    log_info(QStringLiteral("Мониторинг остановлен"));
}

void MonitoringController::wait()
{
    monitoring_thread.wait();
}

void MonitoringController::take_release()
{
    if (state_ == State::stopping)
        state_ = State::idle;
    emit port_released();
}

void MonitoringController::take_waiting_dialog(bool show)
{
    // A stopped worker's late request: no dialog.
    if (show && !is_running())
        return;
    emit waiting_dialog(show);
}

void MonitoringController::take_row(const Event& event)
{
    // Set aside while an import replaces the store, or shown already by the
    // refill that followed it.
    if (rows_ != Rows::passed_on ||
        (monitoring_rows_shown_up_to_id > 0 && event.id <= monitoring_rows_shown_up_to_id))
        return;
    emit new_table_row(event);
}

void MonitoringController::take_sorting(bool is_enabled)
{
    // A burst that a stopped worker began must not leave the table unsortable.
    if (!is_enabled && !is_running())
        return;
    emit set_sorting_enable(is_enabled);
}

void MonitoringController::take_failure(const QString& message)
{
    // A worker already stopped may still report the failure it met
    // meanwhile; only the running worker's failure ends monitoring.
    if (!is_from_running_monitoring())
        return;
    try {
        emit failed(message);
    } catch (...) {
        // Whoever was to stop monitoring did not get that far.
        if (is_running())
            stop();
        throw;
    }
}

bool MonitoringController::is_from_running_monitoring() const
{
    return is_running() && sender() && sender() == monitoring_thread.worker();
}

void MonitoringController::take_burst_start()
{
    burst_under_way = true;
    emit burst_started();
}

void MonitoringController::take_burst_end()
{
    burst_under_way = false;
    try {
        emit burst_ended();
    } catch (...) {
        // The rows are not held back for good.
        if (rows_ == Rows::held_until_burst_end)
            refill();
        throw;
    }
    if (rows_ == Rows::held_until_burst_end)
        refill();
}

void MonitoringController::hold_rows()
{
    if (is_running())
        rows_ = Rows::held;
}

void MonitoringController::release_rows()
{
    if (rows_ == Rows::passed_on)
        return;
    // A burst under way may still bring rows of a packet that the import
    // replaced: its end is awaited.
    if (is_running() && burst_under_way)
        rows_ = Rows::held_until_burst_end;
    else
        refill();
}

void MonitoringController::refill()
{
    rows_ = Rows::passed_on;
    emit refill_table();
}

void MonitoringController::rows_shown_up_to(qint64 id)
{
    monitoring_rows_shown_up_to_id = id;
}
