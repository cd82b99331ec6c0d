// DeviceWorker: the attempt loops, the pauses and the packet step that both
// device workers share.
#include "workers/device_worker.h"

#include "core/exceptions.h"
#include "device/decoding.h"
#include "device/ports.h"
#include "log/logs_configs.h"
#include "store/crud.h"
#include "workers/failure_text.h"

#include <QMetaType>

#include <algorithm>
#include <thread>

namespace {

const QString PORT_FAILURE_LOG = QStringLiteral("Ошибка подключения к порту. Код ошибки: \n ");
const QString PACKET_PORT_FAILURE_LOG = QStringLiteral("Ошибка подключения к порту. Код ошибки:\n ");
const QString PACKET_UNIT_FAILURE_LOG = QStringLiteral("Ошибка чтения, МЗО-И не отвечает. Код ошибки:\n ");
const QString PACKET_STORE_FAILURE_LOG =
    QStringLiteral("Ошибка записи событий в базу данных, события пакета не сохранены. Код ошибки:\n ");
const QString PACKET_NOT_STORED_LOG = QStringLiteral("События пакета не сохранены. Код ошибки:\n ");

// %1 and %2: the attempt and the attempts in all, %3: the request, %4: the cause.
const QString ATTEMPT_FAILURE_LOG = QStringLiteral("Попытка %1 из %2 не удалась: %3. Причина: %4");
const QString CONNECTION_REQUEST = QStringLiteral("подключение к порту %1");
const QString COUNT_REQUEST = QStringLiteral("запрос количества непрочитанных событий, адрес МЗО-И %1");
const QString PACKET_REQUEST = QStringLiteral("запрос пакета событий, адрес МЗО-И %1");

const QString EMPTY_COUNT_REPLY = QStringLiteral("ответ на запрос количества событий не содержит значения");

// The count that a count reply carries as its one value; a reply without it
// is a failed attempt.
qint64 unread_count(const QVector<quint16>& reply)
{
    if (reply.isEmpty())
        throw ModbusError(EMPTY_COUNT_REPLY.toStdString());
    return reply.first();
}

}  // namespace

void register_worker_types()
{
    qRegisterMetaType<Event>("Event");
    qRegisterMetaType<LineQuality>("LineQuality");
}

DeviceWorker::DeviceWorker(const QString& port_name, std::shared_ptr<const CodesDictionary> codes,
                           const QString& store_path, WorkerTiming timing, CountFailureReport count_failure,
                           QObject* parent)
    : Worker(parent),
      port(port_name),
      codes_(codes ? std::move(codes) : std::make_shared<const CodesDictionary>()),
      store_path_(store_path),
      timing_(std::move(timing)),
      count_failure_(std::move(count_failure)),
      unacknowledged_(std::make_shared<UnacknowledgedPackets>())
{
    register_worker_types();
}

DeviceWorker::~DeviceWorker() = default;

void DeviceWorker::share_unacknowledged_packets(std::shared_ptr<UnacknowledgedPackets> packets)
{
    if (packets)
        unacknowledged_ = std::move(packets);
}

void DeviceWorker::announce_tx_rx(const QString& tx_rx_text)
{
    emit tx_rx(tx_rx_text);
}

bool DeviceWorker::is_stopped() const
{
    return is_canceled;
}

void DeviceWorker::pause_after_failed_attempt()
{
    pause(timing_.attempt_pause);
}

void DeviceWorker::pause(std::chrono::milliseconds duration) const
{
    // Blocks only this worker's thread and wakes as soon as the flag is set.
    if (duration.count() > 0)
        is_canceled.wait_for(duration);
}

void DeviceWorker::note_failed_attempt(int attempt, const QString& request, const QString& cause)
{
    if (attempt >= CONNECTION_ATTEMPTS_COUNT) {
        failure_cause_ = request + QStringLiteral(": ") + cause;
        return;
    }
    log_warning(ATTEMPT_FAILURE_LOG.arg(attempt).arg(CONNECTION_ATTEMPTS_COUNT).arg(request, cause));
}

void DeviceWorker::with_attempts(const QString& request, const std::function<void()>& announce,
                                 const std::function<void()>& step,
                                 const std::function<void(const std::exception_ptr&)>& give_up,
                                 AfterStop after_stop)
{
    const bool stop_ends_attempts = after_stop == AfterStop::end_attempts;
    for (int attempt = 1;; ++attempt) {
        announce();
        std::exception_ptr failure;
        try {
            step();
            return;
        } catch (...) {
            // Every failure of a step counts as a failed attempt, whatever its kind.
            failure = std::current_exception();
        }
        // Stopped while the request was under way: no further attempt, and
        // no failure to report to a user who asked to stop.
        if (is_canceled && stop_ends_attempts)
            throw StopRequested();
        note_failed_attempt(attempt, request, failure_text(failure, FailureAudience::log));
        if (attempt >= CONNECTION_ATTEMPTS_COUNT) {
            give_up(failure);
            std::rethrow_exception(failure);  // give_up must throw; never swallow the failure
        }
        if (stop_ends_attempts)
            pause(timing_.attempt_pause);
        else
            std::this_thread::sleep_for(timing_.attempt_pause);
        if (is_canceled && stop_ends_attempts)
            throw StopRequested();
    }
}

bool DeviceWorker::port_is_listed_plainly() const
{
    return get_ports().contains(port, Qt::CaseSensitive);
}

void DeviceWorker::give_up_classified(ModbusClient& client, const std::exception_ptr& failure,
                                      const QString& port_failure_log, const QString& unit_failure_log)
{
    // The worker ends on this failure anyway; releasing the port first keeps
    // a master that holds the port exclusively from making its own port look
    // busy in the classification.
    client.close();
    if (port_is_listed_plainly()) {
        log_error(unit_failure_log + failure_text(failure, FailureAudience::log));
        throw MZOReadingError(MZO_READING_ERROR_MSG);
    }
    log_error(port_failure_log + failure_text(failure, FailureAudience::log));
    throw PortConnectionError(PORT_CONNECTION_ERROR_MSG);
}

std::unique_ptr<ModbusClient> DeviceWorker::get_connection()
{
    std::unique_ptr<ModbusClient> client;
    with_attempts(
        CONNECTION_REQUEST.arg(port), [this] { emit tx_rx(TX); },
        [this, &client] {
            // A client from a failed attempt is destroyed here, which closes it.
            auto fresh = get_client(port);
            fresh->set_line_traffic(timing_.line_traffic);
            fresh->open();
            client = std::move(fresh);
        },
        [](const std::exception_ptr& failure) {
            log_error(PORT_FAILURE_LOG + failure_text(failure, FailureAudience::log));
            throw PortConnectionError(PORT_CONNECTION_ERROR_MSG);
        });
    return client;
}

qint64 DeviceWorker::get_unread_entries(ModbusClient& client, int adress, AfterStop after_stop)
{
    qint64 count = 0;
    with_attempts(
        COUNT_REQUEST.arg(adress), [this] { emit tx_rx(TX); },
        [&] { count = unread_count(get_count_of_log_entries(client, adress)); },
        [this, &client](const std::exception_ptr& failure) {
            if (count_failure_.classify_port)
                give_up_classified(client, failure, PORT_FAILURE_LOG, count_failure_.unit_failure_log);
            log_error(count_failure_.unit_failure_log + failure_text(failure, FailureAudience::log));
            throw MZOReadingError(MZO_READING_ERROR_MSG);
        },
        after_stop);
    return count;
}

QVector<quint16> DeviceWorker::get_packet(qint64 unread_entries, ModbusClient& client, int adress)
{
    const int requested = static_cast<int>(std::min<qint64>(unread_entries, MAX_RECORDS_PER_PACKET));
    QVector<quint16> packet;
    with_attempts(
        PACKET_REQUEST.arg(adress), [this, requested] { emit data_rec_trans(requested, 0); },
        [&] { packet = get_data_packet(unread_entries, client, adress); },
        [this, &client](const std::exception_ptr& failure) {
            give_up_classified(client, failure, PACKET_PORT_FAILURE_LOG, PACKET_UNIT_FAILURE_LOG);
        });
    return packet;
}

Session& DeviceWorker::open_session()
{
    // SQLite would open an empty path as a private temporary database, and
    // whatever was stored there would be lost.
    if (store_path_.isEmpty())
        throw std::logic_error("the worker was given no store path");
    return session_.emplace(get_session(store_path_));
}

void DeviceWorker::close_session()
{
    session_.reset();
}

QList<Event> DeviceWorker::store_new_events(const QList<DecodedEvent>& decoded, int adress)
{
    const int repeated = unacknowledged_->stored_already(adress, decoded);
    if (repeated > 0)
        log_info(QStringLiteral("МЗО-И передал повторно неподтвержденные события (%1), они уже сохранены.")
                     .arg(repeated));
    try {
        if (!session_)
            open_session();
        return save_events_to_db(*session_, *codes_, decoded.mid(repeated));
    } catch (const DatabaseError&) {
        // The log tells a store that failed from a line fault. A stop ends a
        // wait for the store's lock with a failure too; that is no fault.
        if (!is_canceled)
            log_error(PACKET_STORE_FAILURE_LOG + failure_text(std::current_exception(), FailureAudience::log));
        throw;
    } catch (...) {
        log_error(PACKET_NOT_STORED_LOG + failure_text(std::current_exception(), FailureAudience::log));
        throw;
    }
}

QList<DecodedEvent> DeviceWorker::decode_packet(const QVector<quint16>& packet)
{
    try {
        return decode_data_packet(packet).second;
    } catch (...) {
        log_error(PACKET_NOT_STORED_LOG + failure_text(std::current_exception(), FailureAudience::log));
        throw;
    }
}

qint64 DeviceWorker::read_packet(qint64 unread_entries, ModbusClient& client, int adress)
{
    emit tx_rx(TX);
    const QVector<quint16> packet = get_packet(unread_entries, client, adress);
    // Every record decodes before anything is stored: one bad record keeps the whole packet out.
    const QList<DecodedEvent> decoded = decode_packet(packet);
    const QList<Event> events = store_new_events(decoded, adress);
    emit tx_rx(RX);
    emit data_rec_trans(0, static_cast<int>(std::min<qint64>(unread_entries, MAX_RECORDS_PER_PACKET)));
    packet_stored();

    const auto emit_rows = [this, &events] {
        for (const Event& event : events)
            emit new_table_row(event);
    };
    qint64 next_count = 0;
    try {
        // This count request also tells the unit that the packet arrived.
        next_count = get_unread_entries(client, adress, AfterStop::continue_attempts);
    } catch (...) {
        // The unit still counts the packet as unread and hands it out again.
        unacknowledged_->remember(adress, decoded);
        log_warning(QStringLiteral("МЗО-И не подтвердил получение пакета: его события сохранены и при повторной "
                                   "передаче сохранены не будут."));
        emit_rows();
        throw;
    }
    unacknowledged_->forget(adress);
    emit_rows();
    return next_count;
}
