// Fuzz target: decoding of a data packet (decode_data_packet).
// The input is the reply's data as it travels on the line: two bytes per
// register value, high byte first (an odd last byte is dropped), so every
// register count and every value can come through. The only failure allowed
// is RecordDecodingError; anything else that escapes is a finding.
// Seeds: the worked one-record packet, and packets made by the simulated
// unit's encoder (tools/mzo-sim/record_encoding.h): one, three and eight
// records, sequence 65535 with extreme field values, second 60 in the second
// record, and replies cut short within and after a record's decoded bytes.
#include "device/decoding.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QVector<quint16> registers;
    registers.reserve(int(size / 2));
    for (std::size_t i = 0; i + 1 < size; i += 2)
        registers.append(quint16(data[i] << 8 | data[i + 1]));

    try {
        const auto [sequence, events] = decode_data_packet(registers);
        // One event per record start below the stream's last byte, numbered
        // on from the sequence value.
        const int stream_bytes = (registers.size() - 1) * 2;
        fuzz_require(sequence == registers.first(), "the sequence value is register 0");
        fuzz_require(events.size() == (stream_bytes + EVENT_RECORD_SIZE - 2) / EVENT_RECORD_SIZE,
                     "one event per record start");
        for (int i = 0; i < events.size(); ++i) {
            const DecodedEvent& event = events.at(i);
            fuzz_require(event.number == sequence + i, "events are numbered on from the sequence value");
            fuzz_require(event.date_time.isValid() && event.date_time.date().year() >= YEAR_OFFSET
                             && event.date_time.date().year() <= YEAR_OFFSET + 63,
                         "a real date within the year field's range");
            fuzz_require(event.mzo >= 0 && event.mzo < 64 && event.pvn >= 0 && event.pvn < 16
                             && event.au >= 0 && event.au < 256 && event.channel >= 0
                             && event.channel < 16,
                         "address fields within their bit widths");
            fuzz_require(event.event_code >= 0 && event.event_code <= 0xFFFF && event.addit_param >= 0
                             && event.addit_param <= 0xFFFFFFFFLL,
                         "code and parameter within their bit widths");
        }
    } catch (const RecordDecodingError&) {
        // An impossible date or a record cut short: the packet is refused.
    }
    return 0;
}
