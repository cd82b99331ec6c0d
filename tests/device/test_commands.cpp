// The log-reading commands over a real pseudo-terminal against the simulated unit.
#include <QtGlobal>

// Pseudo-terminals exist on Unix only.
#ifdef Q_OS_UNIX

#include "core/exceptions.h"
#include "device/client.h"
#include "device/commands.h"
#include "device/decoding.h"
#include "modbus_frames.h"
#include "pseudo_terminal.h"
#include "simulator.h"
#include "unit_log.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr int UNIT = 1;

// Stands in for a worker: counts announcements and pauses; a pause may stop it.
class RecordingWorker : public LinkTrafficObserver {
public:
    explicit RecordingWorker(std::chrono::milliseconds pause = 1000ms) : pause_(pause) {}
    void announce_tx_rx(const QString& tx_rx) override { announced << tx_rx; }
    bool is_stopped() const override { return stopped; }
    void pause_after_failed_attempt() override
    {
        ++pauses;
        std::this_thread::sleep_for(pause_);
        stopped = stop_in_pause;
    }

    QStringList announced;
    int pauses = 0;
    bool stop_in_pause = false;
    bool stopped = false;

private:
    std::chrono::milliseconds pause_;
};

class UnitOnLine : public ::testing::Test {
protected:
    UnitOnLine()
    {
        simulator.add_unit(UNIT, log);
        simulator.start();
        client.open();
    }


    const std::vector<UnitEvent> log = generate_log(10, 7);
    MzoSimulator simulator;
    ModbusClient client{simulator.port_name()};
};

}  // namespace

TEST_F(UnitOnLine, IdentificationAttempts)
{
    const struct {
        const char* name;
        UnitFaults faults;
        int requests;
        int pauses;
        bool identified;
    } cases[] = {
        {"answers 60 at once", {}, 1, 0, true},
        {"one failed read, then 60", [] { UnitFaults f; f.fail_next = 1; f.fail_exception = 4; return f; }(), 2, 1, true},
        {"59, then 60", [] { UnitFaults f; f.wrong_type_reads = 1; return f; }(), 2, 0, true},
        {"59, 59, then 60", [] { UnitFaults f; f.wrong_type_reads = 2; return f; }(), 3, 0, true},
        {"always 59", [] { UnitFaults f; f.wrong_type_reads = 3; return f; }(), 3, 0, false},
        {"exception replies only", [] { UnitFaults f; f.exception_code = 4; return f; }(), 3, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simulator.set_faults(UNIT, c.faults);
        simulator.clear_requests();
        RecordingWorker worker(0ms);  // the real pause: SilentUnitGetsThreeRequestsWithTheRealTimeoutAndPauses
        QElapsedTimer clock;
        clock.start();
        if (c.identified) {
            EXPECT_NO_THROW(check_device_is_mzo(worker, client, UNIT));
        } else {
            try {
                check_device_is_mzo(worker, client, UNIT);
                ADD_FAILURE() << "identified";
            } catch (const DeviceIsNotMZOException& error) {
                EXPECT_EQ(error.message, MZO_READING_ERROR_MSG);
            }
        }
        const qint64 elapsed = clock.elapsed();
        EXPECT_EQ(int(simulator.requests_to(UNIT_TYPE_REGISTER).size()), c.requests);
        EXPECT_EQ(worker.announced, QStringList(QVector<QString>(c.requests, QStringLiteral("Tx")).toList()));
        EXPECT_EQ(worker.pauses, c.pauses);
        // Every reply came at once: a reply timeout waited anywhere would take
        // that long, while the exchanges take milliseconds, even on a busy machine.
        EXPECT_LT(elapsed, MODBUS_REPLY_TIMEOUT_MS);
    }
}

TEST_F(UnitOnLine, StoppedWorkerSendsNoFurtherIdentificationRequest)
{
    simulator.update_faults(UNIT, [](UnitFaults& f) { f.exception_code = 4; });
    RecordingWorker worker(0ms);
    worker.stop_in_pause = true;
    EXPECT_THROW(check_device_is_mzo(worker, client, UNIT), StopRequested);
    EXPECT_EQ(simulator.requests_to(UNIT_TYPE_REGISTER).size(), 1u);
    EXPECT_EQ(worker.announced, QStringList{QStringLiteral("Tx")});
}

TEST_F(UnitOnLine, SilentUnitGetsThreeRequestsWithTheRealTimeoutAndPauses)
{
    simulator.update_faults(UNIT, [](UnitFaults& f) { f.silent = true; });
    RecordingWorker worker;  // the real 1 s pause
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(check_device_is_mzo(worker, client, UNIT), DeviceIsNotMZOException);
    const qint64 elapsed = clock.elapsed();

    const auto requests = simulator.requests_to(UNIT_TYPE_REGISTER);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(worker.announced.size(), 3);
    EXPECT_EQ(worker.pauses, 2);
    // Each later request waits out a 1 s reply timeout and a 1 s pause.
    for (std::size_t i = 1; i < requests.size(); ++i)
        EXPECT_GE(requests[i].time - requests[i - 1].time, 1900ms);
    EXPECT_GE(elapsed, 4500);  // three timeouts and two pauses
}

TEST_F(UnitOnLine, WholeLogIsReadPacketByPacketAndDecodedOnce)
{
    RecordingWorker worker;

    check_device_is_mzo(worker, client, UNIT);
    initialize_log_reading(client, UNIT);
    QList<quint16> counts{get_count_of_log_entries(client, UNIT).value(0)};
    QList<DecodedEvent> decoded;
    while (counts.last() > 0) {
        const QVector<quint16> packet = get_data_packet(counts.last(), client, UNIT);
        decoded += decode_data_packet(packet).second;
        counts << get_count_of_log_entries(client, UNIT).value(0);
    }

    EXPECT_EQ(counts, (QList<quint16>{10, 2, 0}));
    EXPECT_EQ(simulator.unread_count(UNIT), 0);
    EXPECT_EQ(simulator.acknowledged_packets(UNIT), 2);
    const auto packets = simulator.requests_to(DATA_PACKET_REGISTER);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].count, 125);
    EXPECT_EQ(packets[1].count, 32);

    ASSERT_EQ(decoded.size(), 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const UnitEvent& sent = log[std::size_t(i)];
        EXPECT_EQ(decoded[i].number, i + 1);
        EXPECT_EQ(decoded[i].date_time.date(), QDate(sent.date.year, sent.date.month, sent.date.day));
        EXPECT_EQ(decoded[i].date_time.time(), QTime(sent.date.hour, sent.date.minute, sent.date.second));
        EXPECT_EQ(decoded[i].mzo, sent.mzo);
        EXPECT_EQ(decoded[i].pvn, sent.pvn);
        EXPECT_EQ(decoded[i].au, sent.au);
        EXPECT_EQ(decoded[i].channel, sent.channel);
        EXPECT_EQ(decoded[i].event_code, sent.event_code);
        EXPECT_EQ(decoded[i].addit_param, qint64(sent.addit_param));
    }
}

TEST_F(UnitOnLine, BadRepliesFailTheRequestAndTheLineRecovers)
{
    const struct {
        const char* name;
        UnitFaults faults;
    } cases[] = {
        {"fewer registers than asked", [] { UnitFaults f; f.short_packet_by = 1; return f; }()},
        {"wrong CRC", [] { UnitFaults f; f.corrupt_crc = true; return f; }()},
        {"exception reply", [] { UnitFaults f; f.exception_code = 4; return f; }()},
        {"no reply", [] { UnitFaults f; f.silent = true; return f; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simulator.set_faults(UNIT, c.faults);
        QElapsedTimer clock;
        clock.start();
        // A short reply included: a failed request, never a partial packet.
        EXPECT_THROW(get_data_packet(3, client, UNIT), ModbusReplyError);
        EXPECT_LT(clock.elapsed(), 5000);  // no hang beyond the reply timeout

        simulator.clear_faults(UNIT);
        EXPECT_EQ(get_data_packet(3, client, UNIT).size(), 48);
    }
}

// RTU replies carry no transaction id: a reply that comes after the reply
// timeout, while the worker pauses before its next attempt, must not be taken
// for the answer to the next request, even when function and length fit.
TEST_F(UnitOnLine, LateReplyIsNotTakenForTheNextAnswer)
{
    const struct {
        const char* name;
        int late_register;  // its reply comes 1.2 s after the request
        std::function<QVector<quint16>()> late_request;
    } cases[] = {
        {"count, then count again after the count changed", UNREAD_COUNT_REGISTER,
         [this] { return get_count_of_log_entries(client, UNIT); }},
        {"unit type, then the count", UNIT_TYPE_REGISTER,
         [this] { return client.read_holding_registers(UNIT_TYPE_REGISTER, 1, UNIT); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simulator.add_unit(UNIT, log);
        simulator.update_faults(UNIT, [&c](UnitFaults& f) {
            f.delay_next = 1;
            f.delay_next_ms = 1200;
            f.delay_register = c.late_register;
        });
        EXPECT_THROW(c.late_request(), ModbusReplyError);
        simulator.append_event(UNIT, log.front());  // the count is 11 from now on
        std::this_thread::sleep_for(1000ms);         // the pause before the next attempt
        // The late reply (10, or the type 60) has arrived by now.
        EXPECT_EQ(get_count_of_log_entries(client, UNIT), QVector<quint16>{11});
        EXPECT_EQ(get_count_of_log_entries(client, UNIT), QVector<quint16>{11}) << "nothing left behind";
    }
}

// The reply to the initialise command is not relied on, so a missing or
// refused reply must be told apart from a command that could not be sent.
TEST_F(UnitOnLine, InitialiseReplyFailuresAreToldFromTransferFailures)
{
    const struct {
        const char* name;
        UnitFaults faults;
    } cases[] = {
        {"no reply", [] { UnitFaults f; f.fail_next = 1; f.fail_register = INITIALIZE_REGISTER; return f; }()},
        {"exception reply",
         [] { UnitFaults f; f.fail_next = 1; f.fail_exception = 4; f.fail_register = INITIALIZE_REGISTER; return f; }()},
        {"wrong CRC", [] { UnitFaults f; f.corrupt_crc = true; return f; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        simulator.set_faults(UNIT, c.faults);
        EXPECT_THROW(initialize_log_reading(client, UNIT), ModbusReplyError);
        simulator.clear_faults(UNIT);
        EXPECT_NO_THROW(initialize_log_reading(client, UNIT));
    }
}

TEST(LineGone, CommandThatCannotBeSentIsATransferFailure)
{
    auto line = std::make_unique<PseudoTerminal>();
    ModbusClient client(line->slave_path());
    client.open();
    line.reset();  // the other end of the line is gone: writes fail

    try {
        initialize_log_reading(client, UNIT);
        ADD_FAILURE() << "the command went out";
    } catch (const ModbusReplyError& error) {
        ADD_FAILURE() << "taken for a reply failure: " << error.what();
    } catch (const ModbusError& error) {
        EXPECT_STRNE(error.what(), "");
    }
}

TEST(LineNoise, GarbageReplyIsAFailedRequest)
{
    PseudoTerminal line;
    ModbusClient client(line.slave_path());
    client.open();

    // Answers every request with bytes that form no frame.
    std::atomic<bool> stop{false};
    std::thread responder([&] {
        while (!stop) {
            pollfd fd{line.master_fd(), POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0 || !(fd.revents & POLLIN))
                continue;
            char request[256];
            if (::read(line.master_fd(), request, sizeof request) > 0) {
                const char garbage[] = "\x01\x03\xff\x42\x17\x99\x00\x00\x13";
                (void)::write(line.master_fd(), garbage, sizeof garbage - 1);
            }
        }
    });

    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(get_count_of_log_entries(client, UNIT), ModbusError);
    EXPECT_THROW(initialize_log_reading(client, UNIT), ModbusError);
    EXPECT_LT(clock.elapsed(), 8000);  // no hang beyond the reply timeouts
    stop = true;
    responder.join();
}

namespace {

// A unit that answers every request with the next of its scripted frames
// (CRC appended), whatever was asked; once the script is used up, it is silent.
class ScriptedUnit {
public:
    explicit ScriptedUnit(std::vector<Bytes> replies) : replies_(std::move(replies))
    {
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedUnit()
    {
        stop_ = true;
        thread_.join();
    }
    QString port() const { return line_.slave_path(); }

private:
    // Waits for one whole request (function 3 or 16), then sends the next reply.
    void serve()
    {
        Bytes request;
        std::size_t next = 0;
        while (!stop_) {
            pollfd fd{line_.master_fd(), POLLIN, 0};
            if (::poll(&fd, 1, 20) <= 0 || !(fd.revents & POLLIN))
                continue;
            std::uint8_t buffer[256];
            const ssize_t got = ::read(line_.master_fd(), buffer, sizeof buffer);
            if (got <= 0)
                continue;
            request.insert(request.end(), buffer, buffer + got);
            const std::size_t length = request.size() < 7 ? 0 : request[1] == 16 ? 9u + request[6] : 8u;
            if (length == 0 || request.size() < length)
                continue;
            request.clear();
            if (next < replies_.size()) {
                const Bytes reply = with_crc(replies_[next++]);
                (void)::write(line_.master_fd(), reply.data(), reply.size());
            }
        }
    }

    PseudoTerminal line_;
    std::vector<Bytes> replies_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

// libmodbus, not our code, checks that a reply fits its request; the client
// relies on that (RTU has no transaction id), so it is shown here: a reply
// that does not fit is a failed request, never a result, and the line serves
// the next request normally.
TEST(ReplyChecks, ReplyThatDoesNotFitItsRequestIsAFailedRequest)
{
    const Bytes good_count{0x01, 0x03, 0x02, 0x00, 0x05};
    const Bytes good_write{0x01, 0x10, 0x7E, 0xF4, 0x00, 0x01};
    const struct {
        const char* name;
        bool write;
        Bytes reply;
    } cases[] = {
        {"read answered by another unit", false, {0x02, 0x03, 0x02, 0x00, 0x05}},
        {"read answered for another function", false, {0x01, 0x04, 0x02, 0x00, 0x05}},
        {"read answered with two registers", false, {0x01, 0x03, 0x04, 0x00, 0x05, 0x00, 0x06}},
        {"read answered with no register", false, {0x01, 0x03, 0x00}},
        {"read answered by another unit's exception", false, {0x02, 0x83, 0x04}},
        {"read answered by a write reply", false, good_write},
        {"write answered by another unit", true, {0x02, 0x10, 0x7E, 0xF4, 0x00, 0x01}},
        {"write answered with another register count", true, {0x01, 0x10, 0x7E, 0xF4, 0x00, 0x02}},
        {"write answered by a read reply", true, good_count},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUnit unit({c.reply, c.write ? good_write : good_count});
        ModbusClient client(unit.port());
        client.open();
        if (c.write) {
            EXPECT_THROW(client.write_registers(INITIALIZE_REGISTER, {1}, UNIT), ModbusReplyError);
            EXPECT_NO_THROW(client.write_registers(INITIALIZE_REGISTER, {1}, UNIT));
        } else {
            EXPECT_THROW(client.read_holding_registers(UNREAD_COUNT_REGISTER, 1, UNIT), ModbusReplyError);
            EXPECT_EQ(client.read_holding_registers(UNREAD_COUNT_REGISTER, 1, UNIT), QVector<quint16>{5});
        }
    }
}

#endif  // Q_OS_UNIX
