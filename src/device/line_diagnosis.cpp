#include "device/line_diagnosis.h"

#include "device/client.h"
#include "device/modbus_crc.h"

#include <QList>

#include <cstdint>

namespace {

bool crc_fits(const QByteArray& bytes, int at, int length)
{
    if (length < 4 || at + length > bytes.size())
        return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + at;
    const std::uint16_t crc = modbus_crc16(p, length - 2);
    return p[length - 2] == (crc & 0xFF) && p[length - 1] == (crc >> 8);
}

// The lengths a frame starting at `at` may have: a request's and a reply's
// layout of its function (the bytes do not say which it is).
QList<int> frame_lengths(const QByteArray& bytes, int at)
{
    if (at + 2 > bytes.size())
        return {};
    const auto byte = [&](int i) { return at + i < bytes.size() ? int(std::uint8_t(bytes[at + i])) : -1; };
    const int function = byte(1);
    if (function >= 0x80)
        return {5};
    switch (function) {
    case 1: case 2: case 3: case 4:
        return {8, byte(2) >= 0 ? 5 + byte(2) : -1};
    case 5: case 6:
        return {8};
    case 15: case 16:
        return {8, byte(6) >= 0 ? 9 + byte(6) : -1};
    default:
        return {};
    }
}

struct Frame {
    int at = 0;
    int length = 0;
    int unit = 0;
};

// Every whole frame with a good CRC in `bytes`, left to right.
QList<Frame> whole_frames(const QByteArray& bytes)
{
    QList<Frame> frames;
    for (int at = 0; at + 4 <= bytes.size();) {
        bool found = false;
        for (int length : frame_lengths(bytes, at)) {
            if (crc_fits(bytes, at, length)) {
                frames << Frame{at, length, int(std::uint8_t(bytes[at]))};
                at += length;
                found = true;
                break;
            }
        }
        if (!found)
            ++at;
    }
    return frames;
}

}  // namespace

QString line_condition_text(LineCondition condition)
{
    switch (condition) {
    case LineCondition::silence: return LINE_SILENCE_MSG;
    case LineCondition::echo: return LINE_ECHO_MSG;
    case LineCondition::bytes_without_frames: return LINE_GARBAGE_MSG;
    case LineCondition::other_master: return LINE_OTHER_MASTER_MSG;
    case LineCondition::crc_errors: return LINE_CRC_ERRORS_MSG;
    }
    return LINE_SILENCE_MSG;
}

std::optional<LineCondition> diagnose_line(const LineHearing& hearing)
{
    if (!hearing.request.isEmpty() && hearing.heard.startsWith(hearing.request))
        return LineCondition::echo;
    // Frames of any unit other than the one asked, or any frame while
    // nothing was asked (but a late reply of that unit), are another
    // master's requests or its units' replies.
    for (const Frame& frame : whole_frames(hearing.quiet))
        if (frame.unit != hearing.unit)
            return LineCondition::other_master;
    for (const Frame& frame : whole_frames(hearing.heard)) {
        if (frame.unit != hearing.unit)
            return LineCondition::other_master;
        return std::nullopt;  // the unit answered
    }
    const QByteArray& heard = hearing.heard;
    if (heard.size() >= 4 && int(std::uint8_t(heard[0])) == hearing.unit &&
        (heard[1] == char(3) || heard[1] == char(0x83)))
        return LineCondition::crc_errors;
    if (!heard.isEmpty() || !hearing.quiet.isEmpty())
        return LineCondition::bytes_without_frames;
    return LineCondition::silence;
}

LineHearing hear_line(ModbusClient& client, int unit, std::chrono::milliseconds span)
{
    LineHearing hearing;
    hearing.unit = unit;
    hearing.quiet = client.listen(span);
    hearing.heard = client.ask_and_listen(unit, span, hearing.request);
    return hearing;
}
