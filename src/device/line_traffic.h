#pragma once
// The line's traffic: every exchange of a client (the request, the reply as
// the line delivered it, the outcome, the reply time) in a bounded ring that
// the workers write and a window or a trace reads. Recording copies the
// bytes into a slot allocated up front, under a short lock, and formats
// nothing: text is made only for a reader.
#include "device/exchange_outcome.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// MODBUS_RTU_MAX_ADU_LENGTH: no frame on the line is longer.
inline constexpr int MAX_FRAME_BYTES = 256;

struct LineExchange {
    std::uint64_t number = 0;       // 1, 2, … in recording order; set by the ring
    std::int64_t sent_at_ms = 0;    // wall-clock time the request went out, ms since the epoch
    std::int64_t reply_time_us = 0; // from the request's start to the reply's end (or the give-up)
    int unit = 0;
    int function = 0;
    int start_register = 0;
    int register_count = 0;
    ExchangeOutcome outcome = ExchangeOutcome::reply;
    int modbus_exception = 0;        // the exception reply's code
    int request_length = 0;
    int reply_length = 0;
    std::array<std::uint8_t, MAX_FRAME_BYTES> request{};
    std::array<std::uint8_t, MAX_FRAME_BYTES> reply{};
};

// Thread-safe: clients record from their workers' threads while a reader
// takes what is new. Holds the latest `capacity` exchanges.
class LineTraffic {
public:
    static constexpr int DEFAULT_CAPACITY = 4000;
    explicit LineTraffic(int capacity = DEFAULT_CAPACITY);

    int capacity() const { return static_cast<int>(slots_.size()); }
    // Numbers the exchange and keeps it, dropping the oldest when full;
    // then hands it to the listener, if any, in the recording thread. The
    // fields are copied one by one (the frames only as far as they go): a
    // new field of LineExchange is copied there too.
    void record(const LineExchange& exchange);
    // The kept exchanges numbered above `after`, oldest first.
    std::vector<LineExchange> exchanges_after(std::uint64_t after) const;
    // The number of the latest exchange; 0 before the first.
    std::uint64_t last_number() const;

    // Told every exchange as it is recorded (a trace). Set before the ring
    // is given to any client; it is read without the lock.
    void set_listener(std::function<void(const LineExchange&)> listener) { listener_ = std::move(listener); }

private:
    mutable std::mutex mutex_;
    std::vector<LineExchange> slots_;
    std::uint64_t last_number_ = 0;
    std::function<void(const LineExchange&)> listener_;
};

// "ответ", "нет ответа", "ошибка CRC", "исключение 2", …
QString exchange_outcome_text(const LineExchange& exchange);
// "01 03 03 D0 00 01 85 BB"; "—" for no bytes.
QString frame_hex(const std::uint8_t* bytes, int length);
// The two lines of an exchange, the request's and the reply's, in local time,
// in columns (the reply's outcome and time, then the bytes):
//   14:02:33.118 →  1  ф.3  рег. 976   ×1                                      01 03 03 D0 00 01 85 BB
//   14:02:33.135 ←  1  ф.3  рег. 976   ×1    ответ, 16.8 мс                    01 03 02 00 3C B8 55
QStringList exchange_lines(const LineExchange& exchange);
