#pragma once
// The log-reading commands of a МЗО unit and packet sizing.
#include "device/client.h"

#include <QString>
#include <QVector>

#include <exception>

inline constexpr int UNIT_TYPE_REGISTER = 976;
inline constexpr quint16 MZO_UNIT_TYPE = 60;
inline constexpr int INITIALIZE_REGISTER = 32500;
inline constexpr int UNREAD_COUNT_REGISTER = 32501;
inline constexpr int DATA_PACKET_REGISTER = 32502;
inline constexpr int MAX_RECORDS_PER_PACKET = 8;
inline constexpr int MAX_PACKET_REGISTERS = 125;

// Ends the conversation of a worker that has been stopped: no further request
// goes out. Not a failure; the worker ends as it does on a stop.
class StopRequested : public std::exception {
public:
    const char* what() const noexcept override { return "stopped"; }
};

// The narrow view of a worker that the device link needs: announce traffic on
// the worker's `tx_rx` signal, whether the worker has been stopped, and the
// pause after a failed attempt (which ends early when the worker is stopped).
class LinkTrafficObserver {
public:
    virtual ~LinkTrafficObserver() = default;
    virtual void announce_tx_rx(const QString& tx_rx) = 0;
    virtual bool is_stopped() const = 0;
    virtual void pause_after_failed_attempt() = 0;
    // An identification attempt (1 to CONNECTION_ATTEMPTS_COUNT) failed, and why.
    virtual void identification_failed(int attempt, const QString& cause)
    {
        (void)attempt;
        (void)cause;
    }
};

// The cause of an identification answered with another unit type.
QString wrong_unit_type_text(int unit_type);

// The unit's reply to the initialise command is not relied on: a missing or
// exception reply comes out as ModbusReplyError, which the caller may let go;
// any other ModbusError means the command could not be sent.
void initialize_log_reading(ModbusClient& client, int adress);
QVector<quint16> get_count_of_log_entries(ModbusClient& client, int adress);
QVector<quint16> get_registers_values(int count_of_logs, ModbusClient& client, int adress);
// Registers for N unread entries: 1 + ceil(31 * min(N, 8) / 2).
int packet_register_count(qint64 unread_entries);
QVector<quint16> get_data_packet(qint64 unread_entries, ModbusClient& client, int adress);
// Identification in CONNECTION_ATTEMPTS_COUNT attempts; throws
// DeviceIsNotMZOException with MZO_READING_ERROR_MSG after the last failed
// read, StopRequested when the worker is stopped before an attempt.
void check_device_is_mzo(LinkTrafficObserver& worker, ModbusClient& client, int adress);
