#include "app/reading_run.h"

#include "app/duration_text.h"
#include "app/start_refusal.h"
#include "log/logs_configs.h"
#include "workers/reading_worker.h"

#include <QStringList>

namespace {

// "[1, 3, 7]"
QString adresses_text(const QList<int>& adresses)
{
    QStringList numbers;
    for (int adress : adresses)
        numbers << QString::number(adress);
    return QLatin1Char('[') + numbers.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

ReadingRunController::ReadingRunController(std::shared_ptr<const CodesDictionary> codes_param,
                                           std::shared_ptr<UnacknowledgedPackets> unacknowledged,
                                           QObject* parent)
    : QObject(parent),
      codes(std::move(codes_param)),
      unacknowledged_packets(std::move(unacknowledged)),
      event_log_reading_thread(this)
{
    connect(&event_log_reading_thread, &JobThread::released, this, &ReadingRunController::take_release);
}

std::optional<QString> ReadingRunController::refusal(const QList<int>& adresses_param, const QString& port_param,
                                                     bool monitoring_running)
{
    count_of_adresses = adresses_param.size();
    log_info(QStringLiteral("Попытка чтения журнала нескольких МЗО-И. Адреса МЗО-И: ") + adresses_text(adresses_param));
    if (std::optional<QString> no_port = no_port_refusal(port_param))
        return no_port;
    if (monitoring_running) {
        log_warning(QStringLiteral(
            "Старт чтения журнала во время мониторинга. Сначала необходимо остановить мониторинг"));
        return STOP_MONITORING_FIRST_MSG;
    }
    return std::nullopt;
}

void ReadingRunController::start(const QString& port_param, const QList<int>& adresses_param)
{
    port = port_param;
    adresses = adresses_param;
    count_of_adresses = adresses.size();
    next_adress_index = 0;
    // The store has been emptied: no packet it held can come again.
    unacknowledged_packets->forget_all();
    mzo_reading_canceled = false;
    mzo_log_reading_results.clear();
    total_reading_progress_time = 0;
    start_next_unit();
}

void ReadingRunController::stop()
{
    stop_unit();
    cancel_remaining_units();
}

void ReadingRunController::wait()
{
    event_log_reading_thread.wait();
}

void ReadingRunController::start_next_unit()
{
    while (next_adress_index < adresses.size()) {
        const int adress = adresses.at(next_adress_index++);
        if (!mzo_reading_canceled) {
            start_unit(adress);
            return;
        }
    }
    step = Step::idle;
    emit run_finished();
}

void ReadingRunController::start_unit(int adress)
{
    log_info(QStringLiteral("Попытка чтения всего журнала. Адрес МЗО-И: %1").arg(adress));

    auto worker = std::make_unique<ReadingMZOWorker>(port, adress, codes, store_path, worker_timing);
    worker->share_unacknowledged_packets(unacknowledged_packets);
    using W = ReadingMZOWorker;
    using R = ReadingRunController;
    W* w = worker.get();
    connect(w, &W::new_table_row, this, &R::new_table_row);
    // The unit's received events are counted here, from its own worker only.
    connect(w, &W::data_rec_trans, this, &R::count_received);
    connect(w, &W::data_rec_trans, this, &R::data_rec_trans);
    connect(w, &W::total_events_count, this, &R::take_events_count);
    connect(w, &W::progressbar_update, this, &R::take_progress);
    connect(w, &W::exit_thread_after_finish, this, &R::take_unit_end);
    connect(w, &W::tx_rx, this, &R::tx_rx);
    connect(w, &W::reading_error, this, &R::take_unit_failure);
    connect(w, &W::mzo_reading_result, this, &R::take_unit_status);
    connect(w, &W::cancel_all_mzo_reading, this, &R::take_cancel_request);
    connect(w, &W::unit_failure_cause, this, &R::take_failure_cause);
    connect(w, &W::line_quality, this, &R::take_line_quality);
    connect(w, &W::line_condition, this, &R::take_line_condition);

    step = Step::unit_reading;
    one_reading_rec_packets_count = 0;
    reading_progress_dialog_time = 0;
    unit_failure_cause.clear();
    unit_line_quality = {};
    unit_line_condition.clear();
    event_log_reading_thread.start(std::move(worker));
    emit unit_started(adress);
}

// The unit's clock runs only between its first packet and a full bar; the
// estimate assumes the rate so far holds for the entries left.
void ReadingRunController::tick_unit_clock()
{
    if (progressbar_value >= 100 || one_reading_rec_packets_count <= 0)
        return;
    ++reading_progress_dialog_time;
    emit unit_time_changed(reading_progress_dialog_time,
                           remaining_seconds(count_of_log_entries_in_mzo, one_reading_rec_packets_count,
                                             reading_progress_dialog_time));
}

void ReadingRunController::tick_run_clock()
{
    ++total_reading_progress_time;
}

// The unit's values as they stood when its status arrived, just before its end is handled.
void ReadingRunController::take_unit_status(int adress, const QString& status)
{
    // Late news of a unit whose run was abandoned.
    if (step != Step::unit_reading)
        return;
    mzo_log_reading_results.append(MZOReadingResult{adress, status, count_of_log_entries_in_mzo,
                                                    one_reading_rec_packets_count, reading_progress_dialog_time,
                                                    unit_failure_cause, unit_line_quality, unit_line_condition});
}

void ReadingRunController::take_line_quality(int, const LineQuality& quality)
{
    unit_line_quality = quality;
}

void ReadingRunController::take_line_condition(int, const QString& condition)
{
    unit_line_condition = condition;
}

void ReadingRunController::take_failure_cause(int, const QString& cause)
{
    unit_failure_cause = cause;
}

// The worker reports 0 first, then the unit's real count once it has read it.
void ReadingRunController::take_events_count(int total_events_count)
{
    count_of_log_entries_in_mzo = total_events_count;
}

void ReadingRunController::count_received(int, int rec)
{
    one_reading_rec_packets_count += rec;
}

// The bar's range is 0 to 100; a larger share leaves it as it was.
void ReadingRunController::take_progress(bool)
{
    if (count_of_log_entries_in_mzo <= 0)
        return;
    const qint64 percent = one_reading_rec_packets_count * 100 / count_of_log_entries_in_mzo;
    if (percent > 100)
        return;
    progressbar_value = static_cast<int>(percent);
    emit progress_changed(progressbar_value);
}

void ReadingRunController::take_unit_end(bool is_error)
{
    if (step != Step::unit_reading)
        return;
    try {
        end_unit(is_error);
    } catch (...) {
        abandon_run();
        throw;
    }
    unit_end_handled();
}

void ReadingRunController::take_unit_failure(const QString& error_msg)
{
    if (step != Step::unit_reading)
        return;
    try {
        emit reading_failed(error_msg);
        end_unit(true);
        // In a run of several addresses the failure shows in the results.
        if (count_of_adresses == 1)
            emit failure_to_show(error_msg);
    } catch (...) {
        abandon_run();
        throw;
    }
    unit_end_handled();
}

void ReadingRunController::abandon_run()
{
    mzo_reading_canceled = true;
    event_log_reading_thread.stop();
    step = Step::idle;
}

void ReadingRunController::end_unit(bool is_error)
{
    event_log_reading_thread.stop();
    progressbar_value = 0;
    emit progress_changed(progressbar_value);

    const QString elapsed = duration_text(std::chrono::seconds(reading_progress_dialog_time));
    if (!is_error) {
        log_info(QStringLiteral("Чтение журнала завершено успешно."));
        log_info(QStringLiteral("Вычитано записей: %1.").arg(one_reading_rec_packets_count));
    } else {
        log_info(QStringLiteral("Чтение журнала завершено с ошибкой или отменено."));
        log_info(QStringLiteral("Вычитано записей: %1 из %2.")
                     .arg(one_reading_rec_packets_count)
                     .arg(count_of_log_entries_in_mzo));
    }
    log_info(QStringLiteral("Время чтения: %1.").arg(elapsed));
    emit unit_finished(is_error);
}

// A receiver that ran a modal loop may have let the release through
// meanwhile, or the release is still to come: either way the next unit waits
// for the later of the two.
void ReadingRunController::unit_end_handled()
{
    if (step != Step::unit_reading)
        return;
    step = Step::unit_ended;
    go_on_once_ended_and_released();
}

void ReadingRunController::take_release()
{
    go_on_once_ended_and_released();
}

void ReadingRunController::go_on_once_ended_and_released()
{
    if (step != Step::unit_ended || event_log_reading_thread.is_on_line())
        return;
    step = Step::between_units;
    // Queued: whoever handled the unit's end is back in its event loop
    // (a window's progress dialog has left its modal loop) before the next
    // unit starts.
    QMetaObject::invokeMethod(this, &ReadingRunController::go_on, Qt::QueuedConnection);
}

void ReadingRunController::go_on()
{
    // A run abandoned meanwhile goes no further.
    if (step != Step::between_units)
        return;
    try {
        emit unit_released();
    } catch (...) {
        abandon_run();
        throw;
    }
    start_next_unit();
}

void ReadingRunController::take_cancel_request(bool)
{
    mzo_reading_canceled = true;
}

void ReadingRunController::stop_unit()
{
    event_log_reading_thread.stop();
}

void ReadingRunController::cancel_remaining_units()
{
    mzo_reading_canceled = true;
}
