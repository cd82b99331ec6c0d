#pragma once
// What a line that gives no valid reply carries: nothing, the request's own
// bytes back, bytes that never make a frame, another master's traffic, or a
// unit's frames with broken checksums. A field engineer checks different
// things for each (power and wiring; the adapter's echo setting; speed,
// parity or the A and B wires; the other master; termination or two units
// at one address).
#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

class ModbusClient;

enum class LineCondition {
    silence,
    echo,
    bytes_without_frames,
    other_master,
    crc_errors,
};

inline const QString LINE_SILENCE_MSG = QStringLiteral("на линии тишина");
inline const QString LINE_ECHO_MSG = QStringLiteral("эхо: адаптер возвращает запрос");
inline const QString LINE_GARBAGE_MSG = QStringLiteral("байты без кадров: другая скорость или перепутаны A и B");
inline const QString LINE_OTHER_MASTER_MSG = QStringLiteral("на линии другой ведущий");
inline const QString LINE_CRC_ERRORS_MSG = QStringLiteral("ответы с ошибками CRC");

QString line_condition_text(LineCondition condition);

// What was heard: `quiet`, the bytes that came while nothing was sent; then
// `request`, one request to `unit` (CRC included), and `heard`, every byte
// after it. nullopt: a valid reply of `unit` came, the line works.
struct LineHearing {
    QByteArray quiet;
    int unit = 0;
    QByteArray request;
    QByteArray heard;
};
std::optional<LineCondition> diagnose_line(const LineHearing& hearing);

// How long each half of the listening lasts: longer than a busy master's
// pause between its requests, short beside a search.
inline constexpr std::chrono::milliseconds LISTENING_SPAN{300};

// Listens on the open `client`'s line, then asks `unit` for its type and
// listens again, and names what the line did (diagnose_line). Throws
// ModbusError when the port fails.
LineHearing hear_line(ModbusClient& client, int unit, std::chrono::milliseconds span = LISTENING_SPAN);
