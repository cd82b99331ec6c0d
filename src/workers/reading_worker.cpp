// ReadingMZOWorker: reads the whole log of one unit.
#include "workers/threads.h"

#include "core/exceptions.h"
#include "logs_configs.h"

#include <algorithm>

namespace {

const QString INITIALIZE_FAILURE_LOG = QStringLiteral(
    "Ошибка при попытке инициализировать чтение, МЗО-И не отвечает. Код ошибки:\n ");
const QString COUNT_FAILURE_LOG = QStringLiteral(
    "Ошибка чтения при попытке получить количество непрочитанных событий, МЗО-И не отвечает. Код ошибки:\n ");

// The unit never answered as a МЗО unit or refused the initialise command:
// the run goes on with the next address.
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
                                   std::shared_ptr<const CodesDictionary> codes, WorkerTiming timing,
                                   QObject* parent)
    : MonitoringWorker(port_name, std::move(codes), std::move(timing), parent), adress(unit_adress)
{
}

bool ReadingMZOWorker::initialize_reading(ModbusClient& client, int unit_adress)
{
    with_attempts(
        [this] { emit tx_rx(TX); },
        [&] { initialize_log_reading(client, unit_adress); },
        [](const std::exception_ptr& failure) {
            log_error(INITIALIZE_FAILURE_LOG + failure_text(failure));
            throw InitializeReadingException(MZO_READING_ERROR_MSG);
        });
    log_info(QStringLiteral("Инициализация процесса чтения журнала. Сброс непрочитанных событий."));
    return true;
}

QVector<quint16> ReadingMZOWorker::get_unread_entries(ModbusClient& client, int unit_adress)
{
    QVector<quint16> reply;
    with_attempts(
        [this] { emit tx_rx(TX); },
        [&] { reply = checked_count_reply(get_count_of_log_entries(client, unit_adress)); },
        [](const std::exception_ptr& failure) {
            log_error(COUNT_FAILURE_LOG + failure_text(failure));
            throw MZOReadingError(MZO_READING_ERROR_MSG);
        });
    return reply;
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
        return;  // cancelled before the count: straight to the ending
    check_device_is_mzo(*this, *client, adress);
    if (is_canceled)
        return;  // cancelled before the count: straight to the ending
    initialize_reading(*client, adress);
    if (is_canceled)
        return;  // cancelled before the count: straight to the ending
    QVector<quint16> count_reply = get_unread_entries(*client, adress);
    qint64 unread = count_reply.value(0);

    emit total_events_count(static_cast<int>(unread));
    log_info(QStringLiteral("Всего событий в журнале: %1").arg(unread));

    while (unread > 0 && !is_canceled) {
        emit tx_rx(TX);
        const QVector<quint16> packet = get_packet(count_reply, *client, adress);
        const QList<Event> events = store_packet(packet);
        emit tx_rx(RX);
        emit data_rec_trans(0, static_cast<int>(std::min<qint64>(unread, MAX_RECORDS_PER_PACKET)));
        emit progressbar_update(true);
        // This count request also tells the unit that the packet arrived.
        count_reply = get_unread_entries(*client, adress);
        unread = count_reply.value(0);
        for (const Event& event : events)
            emit new_table_row(event);
    }
}

void ReadingMZOWorker::run()
{
    std::unique_ptr<ModbusClient> client;
    try {
        read_whole_log(client);
        if (is_canceled) {
            log_info(QStringLiteral("Отмена чтения журнала МЗО-И"));
            emit mzo_reading_result(adress, READING_STATUS_CANCELED);
            emit exit_thread_after_finish(true);
        } else {
            log_info(QStringLiteral("Весь журнал МЗО-И успешно загружен"));
            emit mzo_reading_result(adress, READING_STATUS_SUCCESS);
            emit exit_thread_after_finish(false);
        }
        if (client)
            client->close();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        is_canceled = true;
        if (client)
            client->close();
        if (is_no_link_failure(failure)) {
            emit mzo_reading_result(adress, READING_STATUS_NO_LINK);
        } else {
            emit cancel_all_mzo_reading(true);
            emit mzo_reading_result(adress, READING_STATUS_ERROR);
        }
        emit reading_error(worker_error_message(failure));
    }
    client.reset();
    close_session();
}
