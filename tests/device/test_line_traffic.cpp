// The ring of the line's traffic, and what a client records into it and
// reports for each kind of bad reply, against the simulated unit.
#include "device/line_traffic.h"

#include <QTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// Checks the ring that keeps a line's latest exchanges, first on its own and then as a client
// fills it while talking to a simulated unit. The ring tests build exchanges by hand and repeat
// the unit number as the single request byte, so a half-written copy shows up as a mismatch. The
// client tests give one ring to the client, send a request and compare the recorded bytes with the
// frames the simulator logged. Readers pass the last number they have seen and get what came
// later; numbers start at 1, so 0 asks for all that is still held.
LineExchange exchange_of_unit(int unit)
{
    LineExchange exchange;
    exchange.unit = unit;
    exchange.request_length = 1;
    exchange.request[0] = std::uint8_t(unit);
    return exchange;
}

}  // namespace

TEST(LineTrafficRing, KeepsOnlyTheLatestExchanges)
{
    // Five records go into three places: numbers 1 and 2 are pushed out, and 3, 4 and 5 stay,
    // oldest first. Numbers count every record, not the ones kept, so here each equals its unit.
    LineTraffic ring(3);
    EXPECT_EQ(ring.last_number(), 0u);
    EXPECT_TRUE(ring.exchanges_after(0).empty());
    for (int unit = 1; unit <= 5; ++unit)
        ring.record(exchange_of_unit(unit));

    EXPECT_EQ(ring.last_number(), 5u);
    const std::vector<LineExchange> kept = ring.exchanges_after(0);
    ASSERT_EQ(kept.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kept[std::size_t(i)].number, std::uint64_t(3 + i));
        EXPECT_EQ(kept[std::size_t(i)].unit, 3 + i);
    }
    // The bound is strict: after 4 comes only number 5, and after 5 nothing, so a reader passing
    // its last number never gets that exchange again.
    ASSERT_EQ(ring.exchanges_after(4).size(), 1u);
    EXPECT_EQ(ring.exchanges_after(4).front().unit, 5);
    EXPECT_TRUE(ring.exchanges_after(5).empty());
}

// Workers record while the window reads: every exchange a reader takes is
// whole (its unit and its byte agree), numbered in order, none twice.
TEST(LineTrafficRing, WritersAndAReaderAtOnce)
{
    // 64 places against 9000 records: the reader may fall behind and miss some, so it checks that
    // numbers grow, not that they follow one another without gaps.
    LineTraffic ring(64);
    constexpr int WRITERS = 3;
    constexpr int EACH = 3000;
    std::atomic<bool> writing{true};
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w)
        writers.emplace_back([&ring, w] {
            // The remainder keeps units within 1 to 200, which fit the one request byte. For w = 2
            // and i = 2999 it is 8999 % 200 = 199, so unit 200.
            for (int i = 0; i < EACH; ++i)
                ring.record(exchange_of_unit(1 + (w * EACH + i) % 200));
        });
    std::uint64_t seen = 0;
    // Plain variables are enough for `seen` and `whole`: only the reader thread touches them until
    // join(), after which the test reads them.
    bool whole = true;
    std::thread reader([&] {
        // The second condition drains the ring after the writers end. Without it the reader could
        // leave with the last exchanges unread, and `seen` would stop short of 9000.
        while (writing || seen < ring.last_number()) {
            for (const LineExchange& exchange : ring.exchanges_after(seen)) {
                whole = whole && exchange.number > seen && exchange.request[0] == exchange.unit;
                seen = exchange.number;
            }
        }
    });
    for (std::thread& writer : writers)
        writer.join();
    // Cleared only once the writers have joined. Any earlier, a reader that had caught up could
    // quit while records were still to come.
    writing = false;
    reader.join();
    EXPECT_TRUE(whole);
    // The last number equals the count of records, 3 * 3000 = 9000, so no two writers were given
    // the same number.
    EXPECT_EQ(seen, std::uint64_t(WRITERS * EACH));
    EXPECT_EQ(ring.exchanges_after(0).size(), 64u);
}

TEST(LineTrafficRing, ExchangeLines)
{
    LineExchange exchange;
    exchange.sent_at_ms = 0;
    exchange.reply_time_us = 16800;
    exchange.unit = 1;
    exchange.function = 3;
    exchange.start_register = 976;
    exchange.register_count = 1;
    // A Modbus RTU read request: unit 1, function 3, register 0x03D0 = 3 * 256 + 208 = 976, count
    // 1, then two CRC bytes. These agree with the fields set above, which the text columns are
    // made from.
    const std::uint8_t request[] = {0x01, 0x03, 0x03, 0xD0, 0x00, 0x01, 0x85, 0xBB};
    std::copy(std::begin(request), std::end(request), exchange.request.begin());
    exchange.request_length = 8;
    exchange.outcome = ExchangeOutcome::no_reply;

    const QStringList lines = exchange_lines(exchange);
    ASSERT_EQ(lines.size(), 2);
    // mid(12) skips the time, "HH:mm:ss.zzz", whose form alone is checked at the end. The 32
    // blanks stand where the reply line has its outcome text, padded to the same width, so the
    // bytes of both lines begin in one column.
    EXPECT_EQ(lines[0].mid(12), QStringLiteral(" →  1  ф.3  рег. 976   ×1    ") + QString(32, ' ') +
                                    QStringLiteral("  01 03 03 D0 00 01 85 BB"));
    EXPECT_EQ(lines[1].mid(12), QStringLiteral(" ←  1  ф.3  рег. 976   ×1    ") +
                                    QStringLiteral("нет ответа, 16.8 мс").leftJustified(32) + QStringLiteral("  —"));
    EXPECT_TRUE(QTime::fromString(lines[0].left(12), QStringLiteral("HH:mm:ss.zzz")).isValid());
}

#ifdef Q_OS_UNIX

#include "device/client.h"
#include "device/commands.h"
#include "simulator.h"
#include "unit_log.h"

namespace {

constexpr int UNIT = 1;

// Cuts the used part out of a fixed-size frame buffer. Comparing vectors then checks the length as
// well as the bytes, and a length of 0 gives an empty vector, as for a reply that never came.
std::vector<std::uint8_t> bytes_of(const std::array<std::uint8_t, MAX_FRAME_BYTES>& frame, int length)
{
    return std::vector<std::uint8_t>(frame.begin(), frame.begin() + length);
}

}  // namespace

// Each kind of bad reply fails the request with its own cause, and the ring
// holds the request and the reply byte for byte as the unit saw and sent them.
TEST(ClientFaults, EachBadReplyHasItsCauseAndItsBytesInTheRing)
{
    MzoSimulator simulator;
    simulator.add_unit(UNIT, generate_log(10, 7));
    simulator.start();
    auto traffic = std::make_shared<LineTraffic>(8);
    ModbusClient client(simulator.port_name());
    client.set_line_traffic(traffic);
    client.open();
    // The silent case expects this very figure in its message, "за 300 мс".
    client.set_reply_timeout(std::chrono::milliseconds(300));

    // Each fault is a default UnitFaults with one field changed. The causes stop at the opening
    // bracket because only the start of the message is compared.
    const struct {
        const char* name;
        UnitFaults faults;
        int start_register;
        int count;
        ExchangeOutcome outcome;
        const char* cause;  // empty: the request succeeds
    } cases[] = {
        {"answer", {}, UNIT_TYPE_REGISTER, 1, ExchangeOutcome::reply, ""},
        {"silence", [] { UnitFaults f; f.silent = true; return f; }(), UNIT_TYPE_REGISTER, 1,
         ExchangeOutcome::no_reply, "нет ответа за 300 мс ("},
        {"noise", [] { UnitFaults f; f.corrupt_crc = true; return f; }(), UNIT_TYPE_REGISTER, 1,
         ExchangeOutcome::bad_crc, "ответ с неверной контрольной суммой (CRC) ("},
        {"exception", [] { UnitFaults f; f.exception_code = 2; return f; }(), UNIT_TYPE_REGISTER, 1,
         ExchangeOutcome::exception, "исключение Modbus 2 (недопустимый адрес регистра) ("},
        {"short packet", [] { UnitFaults f; f.short_packet_by = 1; return f; }(), DATA_PACKET_REGISTER, 17,
         ExchangeOutcome::bad_reply, "ответ неверной длины или не на этот запрос ("},
        {"another address", [] { UnitFaults f; f.reply_as_address = 7; return f; }(), UNIT_TYPE_REGISTER, 1,
         ExchangeOutcome::other_unit, "ответ от другого адреса (7) ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simulator.set_faults(UNIT, c.faults);
        // Emptying the simulator's log and noting the ring's last number confine the checks below
        // to this case's request, though client, ring and simulator serve all the cases.
        simulator.clear_requests();
        const std::uint64_t before = traffic->last_number();
        try {
            client.read_holding_registers(c.start_register, c.count, UNIT);
            // Reached only when the read did not throw, so a fault that goes unnoticed fails here
            // on its non-empty cause.
            EXPECT_STREQ(c.cause, "");
        } catch (const ModbusReplyError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QString::fromUtf8(c.cause))) << error.what();
            EXPECT_EQ(error.outcome, c.outcome);
            EXPECT_EQ(error.modbus_exception, c.outcome == ExchangeOutcome::exception ? 2 : 0);
        }
        const std::vector<LineExchange> recorded = traffic->exchanges_after(before);
        const std::vector<RequestRecord> seen = simulator.requests();
        // Exactly one record on each side also shows that the client does not repeat a failed
        // request.
        ASSERT_EQ(recorded.size(), 1u);
        ASSERT_EQ(seen.size(), 1u);
        const LineExchange& exchange = recorded.front();
        EXPECT_EQ(exchange.outcome, c.outcome);
        EXPECT_EQ(exchange.unit, UNIT);
        EXPECT_EQ(exchange.function, 3);
        EXPECT_EQ(exchange.start_register, c.start_register);
        EXPECT_EQ(exchange.register_count, c.count);
        EXPECT_EQ(bytes_of(exchange.request, exchange.request_length), seen.front().request_frame);
        EXPECT_EQ(bytes_of(exchange.reply, exchange.reply_length), seen.front().reply_frame);
        EXPECT_GT(exchange.reply_time_us, 0);
    }
}

// A write goes into the ring as well, with its values.
TEST(ClientFaults, AWriteIsRecordedWithItsValues)
{
    MzoSimulator simulator;
    simulator.add_unit(UNIT, generate_log(3, 7));
    simulator.start();
    auto traffic = std::make_shared<LineTraffic>();
    ModbusClient client(simulator.port_name());
    client.set_line_traffic(traffic);
    client.open();
    initialize_log_reading(client, UNIT);

    const std::vector<LineExchange> recorded = traffic->exchanges_after(0);
    // The ring is new, so this counts everything since opening: the initialization is a single
    // request.
    ASSERT_EQ(recorded.size(), 1u);
    ASSERT_EQ(simulator.requests().size(), 1u);
    // The written values travel inside the request frame, so comparing its bytes covers them too.
    // Function 16 below is Modbus "write multiple registers".
    EXPECT_EQ(bytes_of(recorded[0].request, recorded[0].request_length), simulator.requests()[0].request_frame);
    EXPECT_EQ(bytes_of(recorded[0].reply, recorded[0].reply_length), simulator.requests()[0].reply_frame);
    EXPECT_EQ(recorded[0].outcome, ExchangeOutcome::reply);
    EXPECT_EQ(recorded[0].function, 16);
    EXPECT_EQ(recorded[0].start_register, INITIALIZE_REGISTER);
}

#endif
