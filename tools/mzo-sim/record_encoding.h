#pragma once
// Encoding of events the way a МЗО unit sends them: 31-byte records inside
// the register values of a data packet. The inverse of the program's decoding.
#include <QDateTime>

#include <array>
#include <cstdint>
#include <vector>

// Record and packet sizes (in a namespace of their own: the program has its own names for them).
namespace sim {
inline constexpr int RECORD_SIZE = 31;
inline constexpr int MAX_RECORDS_PER_PACKET = 8;
inline constexpr int MIN_PACKET_REGISTERS = 17;
inline constexpr int MAX_PACKET_REGISTERS = 125;
} // namespace sim

// Date and time fields exactly as they go into the date word. They are not
// checked, so an impossible moment (second 60, month 13) can be sent; each
// field is cut to its bit width (year is the calendar year, 2016..2079).
struct RawDate {
    int year = 2016;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// One entry of a unit's log. Its number is not part of the record: the unit
// derives it from the entry's position (see MzoSimulator).
struct UnitEvent {
    RawDate date;
    int mzo = 0;       // 6 bits
    int pvn = 0;       // 4 bits
    int au = 0;        // 8 bits
    int channel = 0;   // 4 bits
    std::uint16_t event_code = 0;
    std::uint32_t addit_param = 0;
};

using Record = std::array<std::uint8_t, sim::RECORD_SIZE>;

RawDate raw_date(const QDateTime& moment);
// Year-2016 (6 bits), month 4, day 5, hour 5, minute 6, second 6.
std::uint32_t encode_date_word(const RawDate& date);
// Top 10 bits are left to the unit: they are filled with a fixed non-zero
// pattern so that decoders are shown to ignore them.
std::uint32_t encode_address_word(int mzo, int pvn, int au, int channel);
// The undecoded bytes of the record carry a fixed non-zero pattern.
Record encode_record(const UnitEvent& event);

// Registers of a packet request that carries n records: 1 + ceil(31 * n / 2).
int registers_for_records(int records);
// Whole records that a packet of `registers` registers can carry (at most 8).
int records_capacity(int registers);

// Register values of a data packet: the sequence value (cut to 16 bits), then
// the records' bytes two per register, high byte first, padded with zero bytes
// to `registers` values (by default the fewest that hold the records).
std::vector<std::uint16_t> encode_packet(std::uint32_t sequence_value,
                                         const std::vector<Record>& records,
                                         int registers = 0);
