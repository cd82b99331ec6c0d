// ReadingMZOWorker: reads the whole log of one unit.
#include "workers/reading_worker.h"

#include "core/exceptions.h"
#include "device/line_diagnosis.h"
#include "log/logs_configs.h"
#include "workers/failure_text.h"

namespace {

const QString INITIALIZE_FAILURE_LOG = QStringLiteral(
    "Ошибка при попытке инициализировать чтение, МЗО-И не отвечает. Код ошибки:\n ");
const QString INITIALIZE_REPLY_WARNING = QStringLiteral(
    "МЗО-И не подтвердил команду инициализации чтения журнала, чтение продолжается. Код ошибки:\n ");
const QString INITIALIZE_REQUEST = QStringLiteral("команда инициализации чтения журнала, адрес МЗО-И %1");
const QString IDENTIFICATION_REQUEST = QStringLiteral("определение типа устройства, адрес МЗО-И %1");
const QString IDENTIFICATION_FAILURE_LOG =
    QStringLiteral("Ошибка при попытке определить тип устройства, МЗО-И не определён. Код ошибки:\n ");
const QString COUNT_FAILURE_LOG = QStringLiteral(
    "Ошибка чтения при попытке получить количество непрочитанных событий, МЗО-И не отвечает. Код ошибки:\n ");

// The unit never answered as a МЗО unit or the initialise command could not
// be sent: the run goes on with the next address.
bool is_no_link_failure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const InitializeReadingException&) {
        return true;
    } catch (const DeviceIsNotMZOException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

ReadingMZOWorker::ReadingMZOWorker(const QString& port_name, int unit_adress,
                                   std::shared_ptr<const CodesDictionary> codes, const QString& store_path,
                                   WorkerTiming timing, QObject* parent)
    // A count that fails is the unit's failure: no port list is built.
    : DeviceWorker(port_name, std::move(codes), store_path, std::move(timing),
                   CountFailureReport{false, COUNT_FAILURE_LOG}, parent),
      adress(unit_adress)
{
}

bool ReadingMZOWorker::initialize_reading(ModbusClient& client, int unit_adress)
{
    with_attempts(
        INITIALIZE_REQUEST.arg(unit_adress), [this] { emit tx_rx(TX); },
        [&] {
            try {
                initialize_log_reading(client, unit_adress);
            } catch (const ModbusReplyError&) {
                // The command went out; some units do not acknowledge it.
                log_warning(INITIALIZE_REPLY_WARNING + failure_text(std::current_exception(), FailureAudience::log));
            }
        },
        [](const std::exception_ptr& failure) {
            log_error(INITIALIZE_FAILURE_LOG + failure_text(failure, FailureAudience::log));
            throw InitializeReadingException(MZO_READING_ERROR_MSG);
        });
    log_info(QStringLiteral("Инициализация процесса чтения журнала. Сброс непрочитанных событий."));
    return true;
}

void ReadingMZOWorker::identification_failed(int attempt, const QString& cause)
{
    // A user who stopped the reading meanwhile is told of no failure.
    if (is_canceled)
        return;
    note_failed_attempt(attempt, IDENTIFICATION_REQUEST.arg(adress), cause);
    if (attempt >= CONNECTION_ATTEMPTS_COUNT)
        log_error(IDENTIFICATION_FAILURE_LOG + cause);
}

void ReadingMZOWorker::packet_stored()
{
    emit progressbar_update(true);
}

void ReadingMZOWorker::read_whole_log(std::unique_ptr<ModbusClient>& client)
{
    log_info(QStringLiteral("Старт чтения всего журнала МЗО-И"));
    emit total_events_count(0);
    open_session();

    if (is_canceled)
        return;  // cancelled before the count: straight to the ending
    client = get_connection();
    if (is_canceled)
        return;
    check_device_is_mzo(*this, *client, adress);
    if (is_canceled)
        return;
    initialize_reading(*client, adress);
    // The read-out starts anew: the unit's next packet repeats no earlier one.
    forget_unacknowledged_packet(adress);
    if (is_canceled)
        return;
    const qint64 total = get_unread_entries(*client, adress);

    emit total_events_count(static_cast<int>(total));
    log_info(QStringLiteral("Всего событий в журнале: %1").arg(total));

    qint64 unread = total;
    while (unread > 0 && !is_canceled)
        unread = read_packet(unread, *client, adress);
}

void ReadingMZOWorker::run()
{
    std::unique_ptr<ModbusClient> client;
    std::exception_ptr failure;
    try {
        read_whole_log(client);
    } catch (...) {
        failure = std::current_exception();
    }
    // Not one valid reply from the unit: the line is listened to (the port
    // is open again for it if a give-up closed it) and what it carries named.
    QString condition;
    if (failure && client && client->framed_replies() == 0 && !is_stopped_by_user() && !is_canceled) {
        try {
            client->open();
            if (const std::optional<LineCondition> heard = diagnose_line(hear_line(*client, adress)))
                condition = line_condition_text(*heard);
        } catch (const ModbusError&) {
            // The port failed: its own failure is reported.
        }
    }
    const LineQuality quality = client ? client->quality() : LineQuality{};
    // The port is free before the unit's end is announced: whoever receives
    // the end may use the line at once. The next unit starts only once this
    // worker has been released (ReadingRunController).
    client.reset();
    emit line_quality(adress, quality);
    if (!condition.isEmpty()) {
        log_warning(QStringLiteral("МЗО-И %1 не дал ни одного верного ответа, на линии: %2").arg(adress).arg(condition));
        emit line_condition(adress, condition);
    }
    close_session();

    // A stop by the user ends the unit as cancelled, whatever it interrupted.
    if (!failure || is_stopped_by_user()) {
        if (is_canceled) {
            log_info(QStringLiteral("Отмена чтения журнала МЗО-И"));
            emit mzo_reading_result(adress, READING_STATUS_CANCELED);
            emit exit_thread_after_finish(true);
        } else {
            log_info(QStringLiteral("Весь журнал МЗО-И успешно загружен"));
            emit mzo_reading_result(adress, READING_STATUS_SUCCESS);
            emit exit_thread_after_finish(false);
        }
        return;
    }

    cancel_on_failure();
    // The results show why: the last request's cause, or the failure's own text.
    emit unit_failure_cause(adress, failure_cause().isEmpty() ? failure_text(failure, FailureAudience::log)
                                                              : failure_cause());
    if (is_no_link_failure(failure)) {
        emit mzo_reading_result(adress, READING_STATUS_NO_LINK);
    } else {
        emit cancel_all_mzo_reading(true);
        emit mzo_reading_result(adress, READING_STATUS_ERROR);
    }
    emit reading_error(failure_text(failure, FailureAudience::user));
}
