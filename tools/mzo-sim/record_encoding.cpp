/*
 * Packs log entries into 31-byte records and records into the 16-bit register values of a data
 * packet. encode_record() fills the record with a pattern first and then overwrites the decoded
 * parts, all big-endian; encode_packet() puts a sequence value in front and lays the records end
 * to end, so a record may begin in the middle of a register. The two size functions round in
 * opposite directions, so a record that does not fit whole is left out. Nothing is kept between
 * calls.
 */
#include "record_encoding.h"

#include <algorithm>
#include <stdexcept>

using namespace sim;

namespace {

// The mask keeps an oversized value out of the neighbouring field: year 2080 gives 64, which six
// bits cut to 0, the same as 2016.
constexpr std::uint32_t field(int value, int bits, int shift)
{
    return (static_cast<std::uint32_t>(value) & ((1u << bits) - 1u)) << shift;
}

void put_be32(Record& record, int offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        record[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Filler for bytes the program does not decode: deterministic, never zero.
constexpr std::uint8_t filler(int offset)
{
    return static_cast<std::uint8_t>(0xA5 ^ (offset * 29)) | 0x01;
}

constexpr std::uint32_t ADDRESS_WORD_TOP_BITS = 0x2B5u << 22;

} // namespace

RawDate raw_date(const QDateTime& moment)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

std::uint32_t encode_date_word(const RawDate& date)
{
    return field(date.year - 2016, 6, 26) | field(date.month, 4, 22) | field(date.day, 5, 17)
        | field(date.hour, 5, 12) | field(date.minute, 6, 6) | field(date.second, 6, 0);
}

std::uint32_t encode_address_word(int mzo, int pvn, int au, int channel)
{
    return ADDRESS_WORD_TOP_BITS | field(mzo, 6, 16) | field(pvn, 4, 12) | field(au, 8, 4)
        | field(channel, 4, 0);
}

Record encode_record(const UnitEvent& event)
{
    Record record{};
    for (int i = 0; i < RECORD_SIZE; ++i)
        record[i] = filler(i);
    put_be32(record, 4, encode_date_word(event.date));
    put_be32(record, 8, encode_address_word(event.mzo, event.pvn, event.au, event.channel));
    record[21] = static_cast<std::uint8_t>(event.event_code >> 8);
    record[22] = static_cast<std::uint8_t>(event.event_code);
    put_be32(record, 23, event.addit_param);
    return record;
}

int registers_for_records(int records)
{
    // One register for the sequence value plus the bytes rounded up to whole registers: 1 record
    // needs 17, 2 need 32, 8 need 125.
    return 1 + (RECORD_SIZE * records + 1) / 2;
}

int records_capacity(int registers)
{
    if (registers <= 1)
        return 0;
    // 125 registers leave 248 bytes, exactly 8 records; 31 leave 60 bytes, so only 1.
    return std::min(MAX_RECORDS_PER_PACKET, 2 * (registers - 1) / RECORD_SIZE);
}

std::vector<std::uint16_t> encode_packet(std::uint32_t sequence_value,
                                         const std::vector<Record>& records, int registers)
{
    const int needed = registers_for_records(static_cast<int>(records.size()));
    if (registers == 0)
        registers = needed;
    if (registers < needed)
        throw std::invalid_argument("packet too small for its records");

    // Zeroed in advance, so the space after the last record is already padding. With no records
    // and the default size it is empty and only the sequence value goes out.
    std::vector<std::uint8_t> stream(2 * static_cast<std::size_t>(registers - 1), 0);
    std::size_t at = 0;
    for (const Record& r : records) {
        std::copy(r.begin(), r.end(), stream.begin() + static_cast<std::ptrdiff_t>(at));
        at += r.size();
    }

    std::vector<std::uint16_t> values;
    values.reserve(static_cast<std::size_t>(registers));
    values.push_back(static_cast<std::uint16_t>(sequence_value));
    for (std::size_t i = 0; i < stream.size(); i += 2)
        values.push_back(static_cast<std::uint16_t>((stream[i] << 8) | stream[i + 1]));
    return values;
}
