// The simulated unit: its record encoding, its Modbus framing on a real
// pseudo-terminal, the read-out conversation against libmodbus as master,
// faults, the mzo-sim program, and the export line format it shares with the
// program.
#include <gtest/gtest.h>

#include "core/export_format.h"
#include "modbus_frames.h"
#include "record_encoding.h"
#include "simulator.h"
#include "support/temp_workdir.h"
#include "unit_log.h"

#include <QFile>
#include <QProcess>
#include <QtGlobal>

#include <modbus.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;
using namespace sim;

namespace {

Bytes stream_after_sequence(const std::vector<std::uint16_t>& registers)
{
    Bytes stream;
    for (std::size_t i = 1; i < registers.size(); ++i) {
        stream.push_back(static_cast<std::uint8_t>(registers[i] >> 8));
        stream.push_back(static_cast<std::uint8_t>(registers[i]));
    }
    return stream;
}

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

} // namespace

// ---------------------------------------------------------------- encoding

TEST(RecordEncoding, MatchesTheWorkedExampleOfAOneRecordPacket)
{
    UnitEvent e;
    e.date = {2020, 6, 15, 13, 45, 30};
    e.mzo = 5;
    e.pvn = 3;
    e.au = 17;
    e.channel = 2;
    e.event_code = 148;
    e.addit_param = 300;

    const auto regs = encode_packet(120, {encode_record(e)});
    ASSERT_EQ(regs.size(), 17u);
    EXPECT_EQ(regs[0], 120);
    // Registers 3..4 are the date word, 5..6 the address word (low 22 bits).
    EXPECT_EQ(regs[3], 0x119E);
    EXPECT_EQ(regs[4], 0xDB5E);
    EXPECT_EQ(regs[6], 0x3112);
    EXPECT_EQ(regs[5] & 0x003F, 0x0005);
    EXPECT_NE(regs[5] & 0xFFC0, 0) << "the free top bits carry a pattern the decoder must ignore";
    const Bytes s = stream_after_sequence(regs);
    EXPECT_EQ(s[21], 0x00);
    EXPECT_EQ(s[22], 0x94);
    EXPECT_EQ(be32(&s[23]), 300u);
    for (int undecoded : {0, 1, 2, 3, 12, 16, 20, 27, 30})
        EXPECT_NE(s[undecoded], 0) << "byte " << undecoded;
    EXPECT_EQ(s[31], 0) << "the extra byte of an odd record count";
}

TEST(RecordEncoding, PacketSizesAndRecordOffsets)
{
    const int registers[] = {17, 32, 48, 63, 79, 94, 110, 125};
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(registers_for_records(n), registers[n - 1]) << n;
        EXPECT_EQ(records_capacity(registers[n - 1]), n) << n;
    }
    EXPECT_EQ(records_capacity(16), 0);

    // Eight records with distinct codes land at offsets 0, 31, ..., 217.
    std::vector<Record> records;
    for (int i = 0; i < 8; ++i) {
        UnitEvent e;
        e.event_code = static_cast<std::uint16_t>(0x0100 + i);
        records.push_back(encode_record(e));
    }
    const Bytes s = stream_after_sequence(encode_packet(65535, records));
    ASSERT_EQ(s.size(), 248u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(s[31 * i + 21], 0x01);
        EXPECT_EQ(s[31 * i + 22], i);
    }
}

TEST(RecordEncoding, RawDateFieldsGoInUncheckedAndCutToTheirWidths)
{
    // Impossible moments must reach the decoder as they are.
    EXPECT_EQ(encode_date_word({2016, 13, 1, 0, 0, 60}), (13u << 22) | (1u << 17) | 60u);
    EXPECT_EQ(encode_date_word({2079, 12, 31, 23, 59, 59}) >> 26, 63u);
    EXPECT_EQ(encode_address_word(63, 15, 255, 15) & 0x3FFFFF, 0x3FFFFFu);
    EXPECT_EQ(encode_address_word(64, 16, 256, 16) & 0x3FFFFF, 0u);
}

TEST(UnitLog, GenerationIsDeterministicAndStaysInFieldRanges)
{
    const auto a = generate_log(300, 7);
    const auto b = generate_log(300, 7);
    const auto c = generate_log(300, 8);
    bool any_difference = false;
    bool large_parameter = false;
    const auto codes = default_event_codes();
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(encode_record(a[i]), encode_record(b[i]));
        any_difference |= encode_record(a[i]) != encode_record(c[i]);
        large_parameter |= a[i].addit_param > 0x7FFFFFFFu;
        EXPECT_TRUE(a[i].mzo >= 1 && a[i].mzo <= 63 && a[i].pvn <= 15 && a[i].au <= 255 && a[i].channel <= 15);
        EXPECT_NE(std::find(codes.begin(), codes.end(), a[i].event_code), codes.end());
        if (i > 0) {
            EXPECT_GT(encode_date_word(a[i].date), encode_date_word(a[i - 1].date));
        }
    }
    EXPECT_TRUE(any_difference);
    EXPECT_TRUE(large_parameter);
}

// ---------------------------------------------------------------- framing

TEST(ModbusFrames, CrcAndSplittingOfAByteStream)
{
    const Bytes reference{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD};
    EXPECT_EQ(modbus_crc16(reference.data(), 6), 0xCDC5);
    EXPECT_EQ(with_crc({0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}), reference);

    RequestSplitter splitter;
    Bytes bad_crc = reference;
    bad_crc[7] ^= 0x01;
    const Bytes write = with_crc({0x02, 0x10, 0x7E, 0xF4, 0x00, 0x01, 0x02, 0x00, 0x01});
    Bytes stream{0xFF, 0x00};  // line noise
    stream.insert(stream.end(), bad_crc.begin(), bad_crc.end());
    stream.insert(stream.end(), reference.begin(), reference.end());
    stream.insert(stream.end(), write.begin(), write.end());
    // Fed in two pieces cut inside the write request.
    splitter.feed(stream.data(), stream.size() - 5);
    auto first = splitter.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->address, 1);
    EXPECT_EQ(first->function, 3);
    EXPECT_EQ(first->count, 10);
    EXPECT_FALSE(splitter.next());
    splitter.feed(stream.data() + stream.size() - 5, 5);
    auto second = splitter.next();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->address, 2);
    EXPECT_EQ(second->start_register, 32500);
    EXPECT_EQ(second->values, std::vector<std::uint16_t>{1});
    EXPECT_TRUE(splitter.empty());

    // A function of unknown length ends at the silence; a partial frame is dropped.
    const Bytes single = with_crc({0x01, 0x06, 0x7E, 0xF4, 0x00, 0x01});
    splitter.feed(single.data(), single.size());
    EXPECT_FALSE(splitter.next());
    auto other = splitter.on_silence();
    ASSERT_TRUE(other);
    EXPECT_EQ(other->function, 6);
    splitter.feed(reference.data(), 5);
    EXPECT_FALSE(splitter.on_silence());
    EXPECT_TRUE(splitter.empty());
}

#ifdef Q_OS_UNIX

// ---------------------------------------------------------------- on the line

namespace {

// The program's side of a pseudo-terminal, byte by byte.
class RawLine {
public:
    explicit RawLine(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        if (fd_ < 0)
            throw std::runtime_error("cannot open " + path.toStdString());
        termios tio{};
        tcgetattr(fd_, &tio);
        cfmakeraw(&tio);
        tcsetattr(fd_, TCSANOW, &tio);
        set(B19200, 'N', 2);  // the units' settings
    }
    ~RawLine() { ::close(fd_); }

    // The line's settings as a program sets them: speed, parity, stop bits.
    void set(speed_t speed, char parity, int stop_bits)
    {
        termios tio{};
        tcgetattr(fd_, &tio);
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        tio.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CSTOPB);
        tio.c_iflag &= ~static_cast<tcflag_t>(INPCK);
        if (parity != 'N') {
            tio.c_cflag |= PARENB | (parity == 'O' ? PARODD : 0);
            tio.c_iflag |= INPCK;
        }
        if (stop_bits == 2)
            tio.c_cflag |= CSTOPB;
        tcsetattr(fd_, TCSANOW, &tio);
    }

    // Sends the request and collects the reply until 100 ms pass without
    // bytes (at most a second: another master may never fall silent).
    Bytes exchange(const Bytes& request)
    {
        EXPECT_EQ(::write(fd_, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        Bytes reply;
        const auto until = std::chrono::steady_clock::now() + 1s;
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, reply.empty() ? 300 : 100) <= 0)
                return reply;
            std::uint8_t buffer[256];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0)
                reply.insert(reply.end(), buffer, buffer + n);
        }
        return reply;
    }

private:
    int fd_;
};

struct ModbusCloser {
    void operator()(modbus_t* ctx) const
    {
        modbus_close(ctx);
        modbus_free(ctx);
    }
};
using ModbusPtr = std::unique_ptr<modbus_t, ModbusCloser>;

ModbusPtr connect_master(const QString& port, int slave = 1)
{
    ModbusPtr ctx(modbus_new_rtu(port.toLocal8Bit().constData(), 19200, 'N', 8, 2));
    if (!ctx || modbus_connect(ctx.get()) != 0)
        throw std::runtime_error("cannot connect to " + port.toStdString());
    modbus_set_response_timeout(ctx.get(), 0, 300000);
    modbus_set_slave(ctx.get(), slave);
    return ctx;
}

// Register values of a read, or the errno of the failure.
struct ReadResult {
    std::vector<std::uint16_t> values;
    int error = 0;
};

ReadResult read_registers(modbus_t* ctx, int address, int count)
{
    ReadResult r;
    r.values.resize(static_cast<std::size_t>(count));
    const int n = modbus_read_registers(ctx, address, count, r.values.data());
    if (n < 0) {
        r.error = errno;
        r.values.clear();
        modbus_flush(ctx);
    } else {
        r.values.resize(static_cast<std::size_t>(n));
    }
    return r;
}

int count_of(modbus_t* ctx)
{
    const ReadResult r = read_registers(ctx, COUNT_REGISTER, 1);
    return r.error == 0 ? r.values.at(0) : -1;
}

int initialise(modbus_t* ctx)
{
    const std::uint16_t one = 1;
    return modbus_write_registers(ctx, INITIALIZE_REGISTER, 1, &one);
}

} // namespace

TEST(SimulatorLine, AnswersHandBuiltRequestsByteForByte)
{
    MzoSimulator sim;
    sim.add_unit(1, generate_log(3, 1));
    sim.start();
    RawLine line(sim.port_name());

    const Bytes type_read = with_crc({0x01, 0x03, 0x03, 0xD0, 0x00, 0x01});
    Bytes bad_crc = type_read;
    bad_crc.back() ^= 0x55;
    Bytes after_noise{0x00, 0xFF};
    after_noise.insert(after_noise.end(), type_read.begin(), type_read.end());

    struct Case {
        const char* what;
        Bytes request;
        Bytes reply;
    };
    const Case cases[] = {
        {"type register", type_read, with_crc({0x01, 0x03, 0x02, 0x00, 0x3C})},
        {"noise before a request", after_noise, with_crc({0x01, 0x03, 0x02, 0x00, 0x3C})},
        {"bad CRC", bad_crc, {}},
        {"unserved address", with_crc({0x05, 0x03, 0x03, 0xD0, 0x00, 0x01}), {}},
        {"broadcast", with_crc({0x00, 0x10, 0x7E, 0xF4, 0x00, 0x01, 0x02, 0x00, 0x01}), {}},
        {"unknown register", with_crc({0x01, 0x03, 0x00, 0x64, 0x00, 0x01}), with_crc({0x01, 0x83, 0x02})},
        {"unknown function", with_crc({0x01, 0x06, 0x7E, 0xF4, 0x00, 0x01}), with_crc({0x01, 0x86, 0x01})},
        {"packet shorter than one record", with_crc({0x01, 0x03, 0x7E, 0xF6, 0x00, 0x10}),
         with_crc({0x01, 0x83, 0x03})},
        {"initialise", with_crc({0x01, 0x10, 0x7E, 0xF4, 0x00, 0x01, 0x02, 0x00, 0x01}),
         with_crc({0x01, 0x10, 0x7E, 0xF4, 0x00, 0x01})},
        {"count", with_crc({0x01, 0x03, 0x7E, 0xF5, 0x00, 0x01}), with_crc({0x01, 0x03, 0x02, 0x00, 0x03})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(line.exchange(c.request), c.reply) << c.what;

    // Every request with a good CRC is on record, served or not.
    const auto seen = sim.requests();
    ASSERT_EQ(seen.size(), 9u);
    EXPECT_EQ(seen[2].address, 5);
    EXPECT_EQ(seen[2].start_register, UNIT_TYPE_REGISTER);
}

// The faults of the whole line as the program's end sees them, byte for
// byte: an echoing adapter, one garbled reply in N, a silent line, swapped
// wires, another master's traffic, and a unit that hears only its own speed
// and parity (read from the terminal's settings).
TEST(SimulatorLine, LineFaultsOnTheWire)
{
    MzoSimulator sim;
    sim.add_unit(1, generate_log(3, 1));
    sim.start();
    RawLine line(sim.port_name());
    line.set(B19200, 'N', 2);
    const Bytes type_read = with_crc({0x01, 0x03, 0x03, 0xD0, 0x00, 0x01});
    const Bytes answer = with_crc({0x01, 0x03, 0x02, 0x00, 0x3C});
    const auto concat = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const auto inverted = [](Bytes bytes) {
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(~byte);
        return bytes;
    };
    Bytes garbled = answer;
    garbled.back() ^= 0xFF;

    struct Case {
        const char* what;
        LineFaults faults;
        std::vector<Bytes> replies;  // to three type reads in a row
    };
    LineFaults echo, garble, silent, swapped;
    echo.echo = true;
    garble.garble_every = 3;
    silent.silent = true;
    swapped.swapped_wires = true;
    const Case cases[] = {
        {"clean", {}, {answer, answer, answer}},
        {"echo", echo, {concat(type_read, answer), concat(type_read, answer), concat(type_read, answer)}},
        {"one in three garbled", garble, {answer, answer, garbled}},
        {"silent", silent, {{}, {}, {}}},
        {"swapped wires", swapped, {inverted(answer), inverted(answer), inverted(answer)}},
    };
    for (const Case& c : cases) {
        sim.set_line_faults(c.faults);
        for (const Bytes& reply : c.replies)
            EXPECT_EQ(line.exchange(type_read), reply) << c.what;
    }
    EXPECT_EQ(sim.garbled_replies(), 1);

    // Another master's request and its unit's reply, with no request of ours.
    LineFaults other;
    other.other_master_every_ms = 30;
    sim.set_line_faults(other);
    const Bytes heard = line.exchange({});
    sim.set_line_faults({});
    line.exchange({});  // what it left on the line
    const Bytes its_request = with_crc({100, 0x03, 0x00, 0x00, 0x00, 0x02});
    ASSERT_GE(heard.size(), its_request.size());
    EXPECT_TRUE(std::search(heard.begin(), heard.end(), its_request.begin(), its_request.end()) != heard.end());
    EXPECT_GE(sim.other_master_frames(), 2);

    // A unit set to 9600 8E1 keeps silent until the line is set the same.
    UnitLineSettings unit_settings;
    unit_settings.baud = 9600;
    unit_settings.parity = 'E';
    unit_settings.stop_bits = 1;
    sim.update_faults(1, [&](UnitFaults& f) { f.settings = unit_settings; });
    EXPECT_EQ(line.exchange(type_read), Bytes{}) << "at 19200 8N2";
    line.set(B9600, 'E', 1);
    ASSERT_TRUE(sim.line_settings().has_value());
    EXPECT_TRUE(*sim.line_settings() == unit_settings);
    EXPECT_EQ(line.exchange(type_read), answer) << "at 9600 8E1";
    line.set(B9600, 'O', 1);
    EXPECT_EQ(line.exchange(type_read), Bytes{}) << "at 9600 8O1";
}

TEST(SimulatorLine, WholeLogReadOutWithLibmodbus)
{
    const int length = 21;  // two full packets and one of five records
    const auto log = generate_log(length, 42);
    MzoSimulator sim;
    sim.add_unit(3, log);
    sim.add_unit(4, generate_log(2, 1));
    sim.start();
    auto master = connect_master(sim.port_name(), 3);

    // Monitoring reads without initialising: everything counts as unread.
    EXPECT_EQ(count_of(master.get()), length);
    ASSERT_EQ(read_registers(master.get(), UNIT_TYPE_REGISTER, 1).values, std::vector<std::uint16_t>{60});
    ASSERT_EQ(initialise(master.get()), 1);

    int n = count_of(master.get());
    int next_index = 0;
    bool repeated = false;
    while (n > 0) {
        const int registers = n >= 8 ? 125 : registers_for_records(n);
        const ReadResult packet = read_registers(master.get(), PACKET_REGISTER, registers);
        ASSERT_EQ(packet.error, 0) << modbus_strerror(packet.error);
        ASSERT_EQ(static_cast<int>(packet.values.size()), registers);
        if (!repeated) {  // no count read in between: the same packet again
            repeated = true;
            EXPECT_EQ(read_registers(master.get(), PACKET_REGISTER, registers).values, packet.values);
        }
        EXPECT_EQ(packet.values[0], next_index + 1) << "sequence value = number of the first record";
        const Bytes stream = stream_after_sequence(packet.values);
        const int records = std::min(n, 8);
        for (int i = 0; i < records; ++i) {
            const Record expected = encode_record(log[static_cast<std::size_t>(next_index + i)]);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), stream.begin() + 31 * i))
                << "record " << next_index + i;
        }
        next_index += records;
        const int before = n;
        n = count_of(master.get());
        EXPECT_EQ(n, before - records);
    }
    EXPECT_EQ(next_index, length);
    EXPECT_EQ(sim.acknowledged_packets(3), 3);
    EXPECT_EQ(sim.unread_count(3), 0);
    EXPECT_EQ(sim.unread_count(4), 2) << "another unit on the line is untouched";

    // New events become unread; initialising starts over.
    sim.append_event(3, log.front());
    EXPECT_EQ(count_of(master.get()), 1);
    ASSERT_EQ(initialise(master.get()), 1);
    EXPECT_EQ(count_of(master.get()), length + 1);

    // The unit survives the program closing and reopening its port.
    master.reset();
    std::this_thread::sleep_for(100ms);
    master = connect_master(sim.port_name(), 3);
    EXPECT_EQ(count_of(master.get()), length + 1);
}

TEST(SimulatorLine, FaultsSeenByAMaster)
{
    MzoSimulator sim;
    sim.add_unit(1, generate_log(20, 5));
    sim.start();
    auto master = connect_master(sim.port_name());
    modbus_t* m = master.get();
    const auto type_read = [m] { return read_registers(m, UNIT_TYPE_REGISTER, 1); };
    const auto packet_read = [m] { return read_registers(m, PACKET_REGISTER, 125); };

    // Exception reply, then normal again once cleared.
    sim.update_faults(1, [](UnitFaults& f) { f.exception_code = 4; });
    EXPECT_EQ(type_read().error, EMBXSFAIL);
    sim.clear_faults(1);
    EXPECT_EQ(type_read().values.at(0), 60);

    // A wrong type for the next two identifications.
    sim.update_faults(1, [](UnitFaults& f) { f.wrong_type_reads = 2; });
    EXPECT_EQ(type_read().values.at(0), 59);
    EXPECT_EQ(type_read().values.at(0), 59);
    EXPECT_EQ(type_read().values.at(0), 60);

    // Silent for the next two count reads only; other registers still answer.
    sim.silent_for_next(1, 2, COUNT_REGISTER);
    EXPECT_EQ(type_read().error, 0);
    EXPECT_EQ(count_of(m), -1);
    EXPECT_EQ(count_of(m), -1);
    EXPECT_EQ(count_of(m), 20);

    // A count read that goes unanswered leaves the packet handed out to the
    // next count read, which acknowledges it; a unit that forgets the packet
    // of a failed acknowledgement hands it out anew with the next packet
    // request. A count read with no packet to acknowledge still answers.
    ASSERT_EQ(packet_read().error, 0);
    sim.silent_for_next(1, 1, COUNT_REGISTER);
    EXPECT_EQ(count_of(m), -1);
    EXPECT_EQ(count_of(m), 12) << "acknowledged by the next count read";
    sim.update_faults(1, [](UnitFaults& f) {
        f.fail_acknowledgements = 2;
        f.acknowledgement_exception = 4;
        f.forget_unacknowledged_packet = true;
    });
    EXPECT_EQ(count_of(m), 12) << "nothing to acknowledge";
    const ReadResult unacknowledged = packet_read();
    ASSERT_EQ(unacknowledged.error, 0);
    EXPECT_EQ(count_of(m), -1);
    EXPECT_EQ(sim.unacknowledged_records(1), 0) << "forgotten";
    sim.update_faults(1, [](UnitFaults& f) { f.acknowledgement_exception = 0; });
    EXPECT_EQ(count_of(m), -1) << "the next count read in a row fails too, without a reply";
    EXPECT_EQ(count_of(m), 12) << "the unread entries are those before the packet";
    EXPECT_EQ(packet_read().values, unacknowledged.values) << "the same packet again";
    EXPECT_EQ(count_of(m), 4);
    EXPECT_EQ(sim.delivered_entries(1), 16);
    sim.update_faults(1, [](UnitFaults& f) {
        f.fail_acknowledgements = 1;
        f.forget_unacknowledged_packet = false;
    });
    ASSERT_EQ(packet_read().error, 0);
    EXPECT_EQ(count_of(m), -1);
    EXPECT_EQ(sim.unacknowledged_records(1), 4) << "kept";
    EXPECT_EQ(count_of(m), 0);
    EXPECT_EQ(sim.delivered_entries(1), 20);
    sim.clear_faults(1);
    sim.add_unit(1, generate_log(20, 5));

    // A corrupted reply is lost to the master, but the unit did act on it:
    // the count read acknowledged the packet.
    ASSERT_EQ(packet_read().error, 0);
    sim.update_faults(1, [](UnitFaults& f) { f.corrupt_crc = true; });
    EXPECT_EQ(count_of(m), -1);
    EXPECT_EQ(sim.unread_count(1), 12);
    sim.clear_faults(1);

    // An impossible date at log index 9 (second record of the next packet).
    sim.update_faults(1, [](UnitFaults& f) { f.impossible_date_at = 9; });
    const ReadResult packet = packet_read();
    ASSERT_EQ(packet.error, 0);
    EXPECT_EQ(be32(&stream_after_sequence(packet.values)[31 + 4]) & 0x3F, 60u);
    sim.clear_faults(1);

    // A packet reply with fewer registers than asked is refused by the master.
    sim.update_faults(1, [](UnitFaults& f) { f.short_packet_by = 3; });
    EXPECT_NE(packet_read().error, 0);
    sim.clear_faults(1);

    // Falls silent after one more packet, for every register.
    sim.update_faults(1, [](UnitFaults& f) { f.packets_before_silence = 1; });
    EXPECT_EQ(packet_read().error, 0);
    EXPECT_EQ(count_of(m), -1);
    EXPECT_EQ(type_read().error, ETIMEDOUT);
}

TEST(SimulatorLine, LateRepliesDoNotReachTheNextOpenerOfThePort)
{
    MzoSimulator sim;
    sim.add_unit(1, generate_log(20, 5));
    sim.start();
    sim.update_faults(1, [](UnitFaults& f) { f.reply_delay_ms = 450; });

    // The count reply comes after the master gave up: once while the port is
    // already closed, once while it is still open but nobody reads it.
    for (const auto keep_open : {0ms, 300ms}) {
        auto master = connect_master(sim.port_name());
        EXPECT_EQ(count_of(master.get()), -1);
        std::this_thread::sleep_for(keep_open);
        master.reset();
        std::this_thread::sleep_for(400ms);

        sim.update_faults(1, [](UnitFaults& f) { f.reply_delay_ms = 0; });
        master = connect_master(sim.port_name());
        EXPECT_EQ(read_registers(master.get(), UNIT_TYPE_REGISTER, 1).values,
                  std::vector<std::uint16_t>{60})
            << "kept open " << keep_open.count() << " ms";
        sim.update_faults(1, [](UnitFaults& f) { f.reply_delay_ms = 450; });
    }
}

// A random fault fails the request for the master; lost and refused requests
// leave the unit as it was, the others have taken effect (here: the count
// read acknowledged the packet before it). Then the unit answers normally.
TEST(SimulatorLine, RandomFaultsAndWhatTheyLeaveInTheUnit)
{
    MzoSimulator sim;
    sim.start();
    const struct {
        const char* name;
        FaultKind kind;
        bool takes_effect;
    } cases[] = {
        {"no reply", FaultKind::no_reply, false},
        {"exception", FaultKind::exception, false},
        {"bad CRC", FaultKind::bad_crc, true},
        {"delayed past the master's timeout", FaultKind::delayed, true},
        {"short", FaultKind::short_reply, true},
        {"cut", FaultKind::cut_reply, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.add_unit(1, generate_log(20, 5));
        auto master = connect_master(sim.port_name());
        ASSERT_EQ(read_registers(master.get(), PACKET_REGISTER, 125).error, 0);
        RandomFaults faults;
        faults.per_mille = 1000;
        faults.kinds = {c.kind};
        faults.max_faults = 1;
        faults.min_delay_ms = faults.max_delay_ms = 400;  // the master waits 300 ms
        sim.set_random_faults(1, faults);

        EXPECT_EQ(count_of(master.get()), -1);
        EXPECT_EQ(sim.injected_faults(1).total(), 1);
        EXPECT_EQ(sim.delivered_entries(1), c.takes_effect ? 8 : 0);
        EXPECT_EQ(sim.unacknowledged_records(1), c.takes_effect ? 0 : 8);
        if (c.kind == FaultKind::delayed) {
            // The late reply comes after the master gave up: wait for it, then drop it.
            pollfd reply{modbus_get_socket(master.get()), POLLIN, 0};
            ASSERT_EQ(::poll(&reply, 1, 30000), 1) << "the late reply came";
        } else {
            std::this_thread::sleep_for(200ms);  // the rest of a broken reply, if any, has come
        }
        modbus_flush(master.get());
        EXPECT_EQ(count_of(master.get()), 12);
    }
}

// The same seed gives the same faults on the same requests, at about the
// share asked for.
TEST(SimulatorLine, RandomFaultsFollowTheirSeed)
{
    const auto errors_of_type_reads = [](std::uint32_t seed, InjectedFaults& injected) {
        MzoSimulator sim;
        sim.add_unit(1, {});
        RandomFaults faults;
        faults.seed = seed;
        faults.per_mille = 200;
        faults.kinds = {FaultKind::exception, FaultKind::bad_crc, FaultKind::short_reply};
        sim.set_random_faults(1, faults);
        sim.start();
        auto master = connect_master(sim.port_name());
        std::vector<int> errors;
        for (int i = 0; i < 300; ++i)
            errors.push_back(read_registers(master.get(), UNIT_TYPE_REGISTER, 1).error);
        injected = sim.injected_faults(1);
        return errors;
    };
    InjectedFaults first;
    InjectedFaults again;
    InjectedFaults other;
    const std::vector<int> errors = errors_of_type_reads(7, first);
    EXPECT_EQ(errors_of_type_reads(7, again), errors);
    EXPECT_NE(errors_of_type_reads(8, other), errors);

    const auto failed = std::count_if(errors.begin(), errors.end(), [](int e) { return e != 0; });
    EXPECT_EQ(failed, first.total());
    EXPECT_GT(first.total(), 30);  // 60 expected
    EXPECT_LT(first.total(), 90);
    EXPECT_GT(first.exception, 0);
    EXPECT_GT(first.bad_crc, 0);
    EXPECT_GT(first.short_reply, 0);
    EXPECT_EQ(first.no_reply + first.delayed + first.cut_reply, 0);
}

TEST(SimulatorLine, PacedRepliesStillCarryTheSameData)
{
    MzoSimulator::Options options;
    options.pace = true;
    MzoSimulator sim(options);
    const auto log = generate_log(8, 9);
    sim.add_unit(1, log);
    sim.start();
    auto master = connect_master(sim.port_name());
    const ReadResult packet = read_registers(master.get(), PACKET_REGISTER, 125);
    ASSERT_EQ(packet.error, 0);
    std::vector<Record> records;
    for (const auto& e : log)
        records.push_back(encode_record(e));
    EXPECT_EQ(packet.values, encode_packet(1, records));
}

TEST(SimulatorLine, LinkNamesThePortUntilRemoved)
{
    TempWorkdir dir(false);
    MzoSimulator::Options options;
    options.link_path = dir.file("ttyMZO");
    MzoSimulator sim(options);
    sim.add_unit(1, {});
    sim.start();
    EXPECT_EQ(sim.port_name(), options.link_path);
    EXPECT_EQ(count_of(connect_master(options.link_path).get()), 0);
    sim.remove_link();
    EXPECT_FALSE(QFile::exists(options.link_path));
    EXPECT_THROW(connect_master(options.link_path), std::runtime_error);
}

// ---------------------------------------------------------------- mzo-sim

TEST(MzoSimProgram, ServesAUnitFromAnExportFileUntilTerminated)
{
    const QString program = qEnvironmentVariable("MZO_SIM_PROGRAM");
    if (program.isEmpty())
        GTEST_SKIP() << "MZO_SIM_PROGRAM not set (run through ctest)";
    TempWorkdir dir(false);
    Event e;
    e.date_time = QDateTime(QDate(2022, 1, 2), QTime(3, 4, 5), Qt::UTC);
    e.event_code = 148;
    QByteArray file = (EXPORT_HEADER + "\r\n").toUtf8();
    for (int number = 50; number < 53; ++number) {
        e.number = number;
        file += (format_export_line(e) + "\r\n").toUtf8();
    }
    dir.write_file("log.txt", file);

    QProcess sim;
    sim.start(program, {"--unit-file", "7:" + dir.file("log.txt"), "--link", dir.file("port")});
    ASSERT_TRUE(sim.waitForStarted());
    ASSERT_TRUE(sim.waitForReadyRead(5000)) << sim.readAllStandardError().toStdString();
    const QString port = QString::fromLocal8Bit(sim.readLine()).trimmed();
    EXPECT_EQ(port, dir.file("port"));
    {
        auto master = connect_master(port, 7);
        EXPECT_EQ(count_of(master.get()), 3);
        EXPECT_EQ(read_registers(master.get(), PACKET_REGISTER, 48).values.at(0), 50)
            << "numbers continue from the file";
    }
    sim.terminate();  // SIGTERM
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(port)) << "the link is removed on exit";
}

#endif  // Q_OS_UNIX

TEST(UnitLog, LoadsAnExportFileAndNamesTheBadLine)
{
    TempWorkdir dir(false);
    Event e;
    e.number = 10;
    e.date_time = QDateTime(QDate(2020, 6, 15), QTime(13, 45, 30), Qt::UTC);
    e.mzo = 5;
    e.au = 17;
    e.event_code = 148;
    e.addit_param = 3000000000;
    const QByteArray good = "header\n" + format_export_line(e).toUtf8() + "\n";
    dir.write_file("good.txt", good);
    const LoadedLog log = load_log_from_export_file(dir.file("good.txt"));
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.first_number, 10);
    UnitEvent expected;
    expected.date = {2020, 6, 15, 13, 45, 30};
    expected.mzo = 5;
    expected.au = 17;
    expected.event_code = 148;
    expected.addit_param = 3000000000u;
    EXPECT_EQ(encode_record(log.events[0]), encode_record(expected));

    e.mzo = 64;  // does not fit the 6-bit field
    dir.write_file("bad.txt", good + format_export_line(e).toUtf8() + "\n");
    try {
        load_log_from_export_file(dir.file("bad.txt"));
        ADD_FAILURE() << "accepted an МЗО address of 64";
    } catch (const LogFileError& error) {
        EXPECT_NE(QString::fromUtf8(error.what()).indexOf("строка 3"), -1) << error.what();
    }
}
