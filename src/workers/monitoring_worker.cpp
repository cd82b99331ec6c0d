// MonitoringWorker: the poll loop and the bursts of monitoring unit 1.
#include "workers/monitoring_worker.h"

#include "log/logs_configs.h"
#include "workers/failure_text.h"

namespace {

const QString COUNT_UNIT_FAILURE_LOG = QStringLiteral(
    "Ошибка чтения при попытке получить количество непрочитанных событий, МЗО-И не отвечает.Код ошибки: \n ");

}  // namespace

MonitoringWorker::MonitoringWorker(const QString& port_name, std::shared_ptr<const CodesDictionary> codes,
                                   const QString& store_path, WorkerTiming timing, QObject* parent)
    : DeviceWorker(port_name, std::move(codes), store_path, std::move(timing),
                   CountFailureReport{true, COUNT_UNIT_FAILURE_LOG}, parent)
{
}

void MonitoringWorker::start_reading(qint64 unread_entries, ModbusClient& client, int adress)
{
    log_info(QStringLiteral("Начало чтения непрочитанных событий."));
    emit burst_started();
    emit set_sorting_enable(false);
    if (unread_entries > DOWNLOADING_DIALOG_THRESHOLD)
        emit show_downloading_dialog(true);

    qint64 unread = unread_entries;
    std::exception_ptr failure_after_stop;
    try {
        while (unread > 0 && !is_canceled)
            unread = read_packet(unread, client, adress);
    } catch (const StopRequested&) {
        // Stopped by the user between attempts. The burst ends as it does
        // after its last packet, so the waiting dialog closes and the
        // counters update.
        if (!is_stopped_by_user()) {
            emit burst_ended();
            throw;
        }
    } catch (...) {
        // A failure met after the user's stop ends the burst the same way.
        if (!is_stopped_by_user()) {
            emit burst_ended();
            throw;
        }
        failure_after_stop = std::current_exception();
    }

    emit event_code_filter_update(true);
    emit update_total_events_count(true);
    emit show_downloading_dialog(false);
    if (failure_after_stop)
        log_warning(QStringLiteral("Чтение непрочитанных событий прервано: мониторинг остановлен, последний обмен "
                                   "с МЗО-И завершился ошибкой: ")
                    + failure_text(failure_after_stop, FailureAudience::log));
    else if (unread > 0)
        log_info(QStringLiteral("Чтение непрочитанных событий прервано: мониторинг остановлен."));
    else
        log_info(QStringLiteral("Все непрочитанные события успешно получены."));
    emit burst_ended();
}

void MonitoringWorker::run()
{
    log_info(QStringLiteral("Мониторинг запущен"));
    std::unique_ptr<ModbusClient> client;
    std::exception_ptr failure;
    try {
        // An import holds the store in one transaction for as long as it
        // takes; a packet waits for its commit instead of failing, unless
        // monitoring is stopped meanwhile (the store then fails the write,
        // and the stop below ends monitoring quietly).
        open_session().wait_while_busy([this] { return !is_canceled; });
        if (!is_canceled)
            client = get_connection();
        while (!is_canceled) {
            const qint64 unread = get_unread_entries(*client, MONITORING_ADRESS);
            if (unread > 0)
                start_reading(unread, *client, MONITORING_ADRESS);
            else
                pause(timing_.quiet_poll_pause);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The port is free before anything announces the end.
    client.reset();
    close_session();
    // A stop by the user ends monitoring quietly, whatever it interrupted.
    if (!failure || is_stopped_by_user())
        return;

    const QString message = failure_text(failure, FailureAudience::user);
    cancel_on_failure();
    emit update_total_events_count(true);
    emit show_downloading_dialog(false);
    emit set_sorting_enable(true);
    emit reading_error(message);
}
