#pragma once
// Modbus RTU framing for the slave side: CRC, cutting requests out of a byte
// stream, and building replies.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Function and exception codes (in a namespace of their own: the program has its own names for them).
namespace sim {
inline constexpr int FN_READ_HOLDING_REGISTERS = 3;
inline constexpr int FN_WRITE_MULTIPLE_REGISTERS = 16;
inline constexpr int EXCEPTION_ILLEGAL_FUNCTION = 1;
inline constexpr int EXCEPTION_ILLEGAL_DATA_ADDRESS = 2;
inline constexpr int EXCEPTION_ILLEGAL_DATA_VALUE = 3;
} // namespace sim

// CRC-16/Modbus (poly 0xA001 reflected, init 0xFFFF).
std::uint16_t modbus_crc16(const std::uint8_t* data, std::size_t size);
// Appends the CRC, low byte first, as it travels on the line.
Bytes with_crc(Bytes frame);

struct ModbusRequest {
    int address = 0;
    int function = 0;
    int start_register = 0;      // functions 3 and 16
    int count = 0;               // functions 3 and 16
    std::vector<std::uint16_t> values;  // function 16
    bool values_match_count = true;     // function 16: byte count == 2 * count
    std::size_t frame_length = 0;       // bytes on the line, CRC included
    Bytes frame;                        // those bytes
};

// Collects received bytes and cuts requests out of them. Functions 3 and 16
// are delimited by their length; other functions only by the silence after
// them. Frames with a bad CRC and bytes that start no frame are dropped.
class RequestSplitter {
public:
    void feed(const std::uint8_t* data, std::size_t size);
    // The next complete request with a good CRC, if the buffer holds one.
    std::optional<ModbusRequest> next();
    // After an inter-frame silence: what is left is either one whole frame of
    // another function (returned when its CRC is good) or garbage / a partial
    // frame (dropped). The buffer is empty afterwards.
    std::optional<ModbusRequest> on_silence();
    bool empty() const { return buffer_.empty(); }
    std::size_t dropped_bytes() const { return dropped_; }

private:
    // Length of a complete known frame at `offset`; 0 if incomplete or unknown.
    std::size_t known_frame_length(std::size_t offset) const;
    bool crc_ok(std::size_t offset, std::size_t length) const;
    ModbusRequest take(std::size_t length);
    void drop(std::size_t count);

    Bytes buffer_;
    std::size_t dropped_ = 0;
};

Bytes read_registers_reply(int address, const std::vector<std::uint16_t>& values);
Bytes write_registers_reply(int address, int start_register, int count);
Bytes exception_reply(int address, int function, int code);
