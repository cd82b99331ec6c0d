/*
 * Sends the log-reading requests through a ModbusClient and checks which type of unit answers. A
 * packet read turns the number of unread entries into a register count, then reads that many
 * registers from one fixed start. Nothing here opens the port, so the client must be open already.
 */
#include "device/commands.h"

#include "core/exceptions.h"
#include "device/decoding.h"

#include <stdexcept>

void initialize_log_reading(ModbusClient& client, int adress)
{
    client.write_registers(INITIALIZE_REGISTER, {1}, adress);
}

QVector<quint16> get_count_of_log_entries(ModbusClient& client, int adress)
{
    return client.read_holding_registers(UNREAD_COUNT_REGISTER, 1, adress);
}

QVector<quint16> get_registers_values(int count_of_logs, ModbusClient& client, int adress)
{
    return client.read_holding_registers(DATA_PACKET_REGISTER, count_of_logs, adress);
}

int packet_register_count(qint64 unread_entries)
{
    if (unread_entries < 1)
        throw std::invalid_argument("a packet request needs at least one unread entry");
    // Capping first also keeps the narrowing to int below within range, however large the backlog.
    if (unread_entries >= MAX_RECORDS_PER_PACKET)
        return MAX_PACKET_REGISTERS;
    // The parity test rounds up correctly only while the record size is odd: an odd entry count
    // then leaves a half-filled register.
    const int bytes = int(unread_entries) * EVENT_RECORD_SIZE;
    // One register for the sequence value, then the fewest that hold the records.
    return bytes / 2 + (unread_entries % 2 ? 2 : 1);
}

QVector<quint16> get_data_packet(qint64 unread_entries, ModbusClient& client, int adress)
{
    return get_registers_values(packet_register_count(unread_entries), client, adress);
}

QString wrong_unit_type_text(int unit_type)
{
    return QStringLiteral("устройство ответило типом %1, а не %2: это не МЗО-И").arg(unit_type).arg(MZO_UNIT_TYPE);
}

// Returns only on a matching type; a stop request is noticed between attempts, not during a read.
void check_device_is_mzo(LinkTrafficObserver& worker, ModbusClient& client, int adress)
{
    for (int attempt = 1; attempt <= CONNECTION_ATTEMPTS_COUNT; ++attempt) {
        if (worker.is_stopped())
            throw StopRequested();
        worker.announce_tx_rx(QStringLiteral("Tx"));
        QVector<quint16> reply;
        try {
            reply = client.read_holding_registers(UNIT_TYPE_REGISTER, 1, adress);
        } catch (const ModbusError& error) {
            reply.clear();
            worker.identification_failed(attempt, QString::fromUtf8(error.what()));
        }
        if (!reply.isEmpty()) {
            if (reply.first() == MZO_UNIT_TYPE)
                return;
            worker.identification_failed(attempt, wrong_unit_type_text(reply.first()));
            continue;  // a unit of another type answered: ask again at once
        }
        // No pause after the last attempt, as nothing follows it but the throw.
        if (attempt < CONNECTION_ATTEMPTS_COUNT)
            worker.pause_after_failed_attempt();
    }
    // Every attempt failed or named another unit type.
    throw DeviceIsNotMZOException(MZO_READING_ERROR_MSG);
}
