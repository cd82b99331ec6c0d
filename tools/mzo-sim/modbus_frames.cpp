/*
 * Cuts Modbus RTU requests out of received bytes and builds the replies to them. Bytes gather in
 * one buffer through feed(), and next() examines its front: take() parses and removes a good
 * frame, while drop() removes and counts rubbish. Functions 3 and 16 reveal their own length; for
 * others the caller must report the silence on the line through on_silence(). The reply builders
 * share no state with the splitter and all finish with with_crc.
 */
#include "modbus_frames.h"

using namespace sim;

namespace {

// Address, function, two bytes of start register, two of count and two of CRC.
constexpr std::size_t READ_REQUEST_LENGTH = 8;
constexpr std::size_t WRITE_HEADER_LENGTH = 7;  // address .. byte count
constexpr std::size_t MIN_FRAME_LENGTH = 4;     // address, function, CRC

// High byte first, as Modbus sends register data. The caller must make sure that at + 1 is inside
// the buffer.
int be16(const Bytes& b, std::size_t at)
{
    return (b[at] << 8) | b[at + 1];
}

void push_be16(Bytes& b, int value)
{
    b.push_back(static_cast<std::uint8_t>(value >> 8));
    b.push_back(static_cast<std::uint8_t>(value));
}

} // namespace

std::uint16_t modbus_crc16(const std::uint8_t* data, std::size_t size)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

Bytes with_crc(Bytes frame)
{
    const std::uint16_t crc = modbus_crc16(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

void RequestSplitter::feed(const std::uint8_t* data, std::size_t size)
{
    buffer_.insert(buffer_.end(), data, data + size);
}

std::size_t RequestSplitter::known_frame_length(std::size_t offset) const
{
    const std::size_t available = buffer_.size() - offset;
    // The function code is the second byte, so nothing can be told from fewer than two.
    if (available < 2)
        return 0;
    switch (buffer_[offset + 1]) {
    case FN_READ_HOLDING_REGISTERS:
        return available >= READ_REQUEST_LENGTH ? READ_REQUEST_LENGTH : 0;
    case FN_WRITE_MULTIPLE_REGISTERS: {
        if (available < WRITE_HEADER_LENGTH)
            return 0;
        // Byte 6 is the byte count: for two registers it is 4, and the frame is 7 + 4 + 2 = 13
        // bytes.
        const std::size_t length = WRITE_HEADER_LENGTH + buffer_[offset + 6] + 2;
        return available >= length ? length : 0;
    }
    default:
        return 0;
    }
}

bool RequestSplitter::crc_ok(std::size_t offset, std::size_t length) const
{
    // Also keeps length - 2 below from wrapping around, as the length is unsigned.
    if (length < MIN_FRAME_LENGTH)
        return false;
    const std::uint8_t* frame = buffer_.data() + offset;
    const std::uint16_t crc = modbus_crc16(frame, length - 2);
    return frame[length - 2] == (crc & 0xFF) && frame[length - 1] == (crc >> 8);
}

// Only rubbish passes through here; take() removes good frames without adding to the count.
void RequestSplitter::drop(std::size_t count)
{
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
    dropped_ += count;
}

// The frame must start at the front of the buffer and have passed crc_ok, since the fields are
// read without further checks.
ModbusRequest RequestSplitter::take(std::size_t length)
{
    ModbusRequest r;
    r.frame_length = length;
    r.frame.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length));
    r.address = buffer_[0];
    r.function = buffer_[1];
    if (r.function == FN_READ_HOLDING_REGISTERS || r.function == FN_WRITE_MULTIPLE_REGISTERS) {
        r.start_register = be16(buffer_, 2);
        r.count = be16(buffer_, 4);
    }
    if (r.function == FN_WRITE_MULTIPLE_REGISTERS) {
        const std::size_t byte_count = buffer_[6];
        // Registers are read in pairs of bytes, so an odd last byte is left out: a byte count of 5
        // gives two values.
        for (std::size_t i = 0; i + 1 < byte_count; i += 2)
            r.values.push_back(static_cast<std::uint16_t>(be16(buffer_, 7 + i)));
        r.values_match_count = byte_count == 2 * static_cast<std::size_t>(r.count);
    }
    // Done last, because the fields above are read from the buffer. Bytes of a following request
    // stay for the next call.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length));
    return r;
}

std::optional<ModbusRequest> RequestSplitter::next()
{
    while (buffer_.size() >= 2) {
        const int function = buffer_[1];
        if (function == FN_READ_HOLDING_REGISTERS || function == FN_WRITE_MULTIPLE_REGISTERS) {
            const std::size_t length = known_frame_length(0);
            if (length == 0)
                return std::nullopt;  // wait for the rest of the frame
            if (crc_ok(0, length))
                return take(length);
            // Only one byte goes, because a real frame may begin inside the rejected one. The
            // buffer shrinks each time, so the loop ends.
            drop(1);  // not a frame here: look for one further on
            continue;
        }
        // A function we cannot delimit. If a complete good frame follows, what
        // stands before it is garbage; otherwise wait for the silence.
        for (std::size_t offset = 1; offset + 2 <= buffer_.size(); ++offset) {
            const std::size_t length = known_frame_length(offset);
            if (length != 0 && crc_ok(offset, length)) {
                // Brings the found frame to the front, where take() expects it.
                drop(offset);
                return take(length);
            }
        }
        // The bytes are kept, as they may be a frame of another function that only silence can
        // end.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ModbusRequest> RequestSplitter::on_silence()
{
    if (auto request = next())
        return request;
    if (buffer_.empty())
        return std::nullopt;
    // 0 stands for "too short to have a function"; such a rest fails crc_ok and is dropped.
    const int function = buffer_.size() >= 2 ? buffer_[1] : 0;
    const bool delimited_by_length =
        function == FN_READ_HOLDING_REGISTERS || function == FN_WRITE_MULTIPLE_REGISTERS;
    // For other functions the whole rest is tried as one frame. A rest that looks like function 3
    // or 16 is incomplete here, or next() would have dealt with it.
    if (!delimited_by_length && crc_ok(0, buffer_.size()))
        return take(buffer_.size());
    drop(buffer_.size());
    return std::nullopt;
}

Bytes read_registers_reply(int address, const std::vector<std::uint16_t>& values)
{
    // The third byte counts data bytes, two per register, so at most 127 values fit in it. Two
    // values give a frame of 3 + 4 + 2 = 9 bytes.
    Bytes frame{static_cast<std::uint8_t>(address), FN_READ_HOLDING_REGISTERS,
                static_cast<std::uint8_t>(2 * values.size())};
    for (std::uint16_t v : values)
        push_be16(frame, v);
    return with_crc(std::move(frame));
}

// Confirms a write by repeating its start register and count, without the values.
Bytes write_registers_reply(int address, int start_register, int count)
{
    Bytes frame{static_cast<std::uint8_t>(address), FN_WRITE_MULTIPLE_REGISTERS};
    push_be16(frame, start_register);
    push_be16(frame, count);
    return with_crc(std::move(frame));
}

Bytes exception_reply(int address, int function, int code)
{
    // The high bit marks an exception: function 3 is answered as 0x83 and 16 as 0x90.
    return with_crc({static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(function | 0x80),
                     static_cast<std::uint8_t>(code)});
}
