#pragma once
// The Modbus RTU master bound to one port, with the units' fixed line settings.
// A client is created, used and closed in one thread only.
#include "device/exchange_outcome.h"

#include <QMetaType>
#include <QString>
#include <QVector>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>

class LineTraffic;

inline constexpr int MODBUS_BAUD_RATE = 19200;
inline constexpr int MODBUS_DATA_BITS = 8;
inline constexpr char MODBUS_PARITY = 'N';
inline constexpr int MODBUS_STOP_BITS = 2;
inline constexpr int MODBUS_REPLY_TIMEOUT_MS = 1000;

// A line's speed and character format.
struct SerialSettings {
    int baud = MODBUS_BAUD_RATE;
    int data_bits = MODBUS_DATA_BITS;
    char parity = MODBUS_PARITY;  // 'N', 'E' or 'O'
    int stop_bits = MODBUS_STOP_BITS;
};
// "19200 8N2"
QString serial_settings_text(const SerialSettings& settings);

// What one client's requests met on the line: the line quality of a unit's
// reading. Attempts that failed, by cause; the slowest valid reply.
struct LineQuality {
    int requests = 0;
    int no_reply = 0;
    int bad_crc = 0;
    int exception = 0;
    int other = 0;  // wrong length or function, another address
    qint64 slowest_reply_us = 0;
    int failed() const { return no_reply + bad_crc + exception + other; }
    LineQuality& operator+=(const LineQuality& more);
};
Q_DECLARE_METATYPE(LineQuality)

// A failed request or open; what() carries libmodbus' (or the system's) text.
// A failure of this type itself is a transfer failure: the port could not be
// opened, written or read.
class ModbusError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The request went out but no valid answer came back: the reply timeout ran
// out, the unit answered with an exception, or the reply was malformed (bad
// CRC, wrong length or unit). For a command whose reply is not relied on the
// caller may go on; for a read it is a failed request like any other.
// what() is the cause in words, then libmodbus' own text in brackets.
class ModbusReplyError : public ModbusError {
public:
    ModbusReplyError(ExchangeOutcome what_went_wrong, int code, const QString& text)
        : ModbusError(text.toStdString()), outcome(what_went_wrong), modbus_exception(code)
    {
    }
    // Never `reply` or `line_failure`: those are no reply error.
    const ExchangeOutcome outcome;
    // The unit's exception code; 0 for other faults. (Not "exception_code":
    // Windows' excpt.h makes that name a macro.)
    const int modbus_exception;
};

// "недопустимый адрес регистра" for 2, and so on; empty for a code Modbus does not define.
QString modbus_exception_meaning(int code);

class ModbusClient {
public:
    // Records the port and the settings (the units' own unless given); does
    // not open the port.
    explicit ModbusClient(const QString& port, const SerialSettings& settings = {});
    ~ModbusClient();
    ModbusClient(const ModbusClient&) = delete;
    ModbusClient& operator=(const ModbusClient&) = delete;

    void open();
    // How long a request waits for the first byte of its reply;
    // MODBUS_REPLY_TIMEOUT_MS unless set. Takes effect at once when open.
    void set_reply_timeout(std::chrono::milliseconds timeout);
    // Every request first drops whatever waits on the line (a late reply to
    // an earlier request), and libmodbus refuses a reply from another unit or
    // for another function: RTU replies carry no transaction id.
    //
    // Function 3. Returns exactly `count` registers: libmodbus refuses a reply
    // that carries fewer (or more) registers than asked, so a short reply is a
    // failed request (ModbusReplyError), never a partial result. A count
    // outside 1..125 is std::invalid_argument.
    QVector<quint16> read_holding_registers(int start_register, int count, int unit_id);
    // Function 16 (1..123 values). A missing, exception or malformed reply is
    // ModbusReplyError; a failure to send is ModbusError.
    void write_registers(int start_register, const QVector<quint16>& values, int unit_id);
    // Releases the port; safe to repeat.
    void close();

    const QString& port() const { return port_; }
    const SerialSettings& settings() const { return settings_; }

    // Every request so far and what it met.
    const LineQuality& quality() const { return quality_; }
    // Frames the client took as a unit's answer: valid replies and exception
    // replies. 0: nothing on the line ever made a frame for this client.
    int framed_replies() const { return framed_replies_; }

    // Every byte the line delivers within `span`, as it came, with nothing
    // sent; for telling what a line that gives no valid reply carries. Not
    // counted in quality().
    QByteArray listen(std::chrono::milliseconds span);
    // Sends the unit-type request to `unit_id`, listens for `span` and
    // returns the request's bytes as sent (CRC included) in `request` and
    // every byte heard after it. Recorded in the line's traffic ring as one
    // exchange (no reply, or an invalid reply of those bytes, cut to a
    // frame's length); not counted in quality().
    QByteArray ask_and_listen(int unit_id, std::chrono::milliseconds span, QByteArray& request);

    // Every exchange from now on is also recorded in `traffic` (null: none).
    void set_line_traffic(std::shared_ptr<LineTraffic> traffic) { traffic_ = std::move(traffic); }

private:
    struct Impl;
    void apply_reply_timeout();
    // Sends `request` (unit id, function and data; libmodbus adds the CRC)
    // and returns the reply's length in `reply`, checked as libmodbus checks
    // its own requests' replies: from the unit asked, for the function
    // asked, `expected_length` bytes long. Throws ModbusReplyError or
    // ModbusError, and records the exchange when a ring is set.
    int exchange(const std::uint8_t* request, int request_length, int expected_length, std::uint8_t* reply);

    std::unique_ptr<Impl> impl_;
    QString port_;
    SerialSettings settings_;
    LineQuality quality_;
    int framed_replies_ = 0;
    std::chrono::milliseconds reply_timeout_{MODBUS_REPLY_TIMEOUT_MS};
    std::shared_ptr<LineTraffic> traffic_;
};

// A new client for `port`; opening is the caller's separate step.
std::unique_ptr<ModbusClient> get_client(const QString& port);
