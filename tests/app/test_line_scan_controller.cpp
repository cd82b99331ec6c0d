// The scan of the line as a job, as both the address dialog's "Найти" and
// `mzo-read --scan` run it: against simulated units on a pseudo-terminal
// answering at the real line rate. What the scan finds, what it asks, its
// cancel and the port it leaves free.
#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "app/line_scan.h"
#include "device/client.h"
#include "device/line_diagnosis.h"
#include "device/ports.h"
#include "log/logs_configs.h"
#include "simulator.h"
#include "support/address_lists.h"
#include "support/file_contents.h"
#include "support/linked_unit.h"
#include "support/qt_printers.h"
#include "support/temp_workdir.h"
#include "unit_log.h"

#include <QElapsedTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace {

class LineScanTest : public ::testing::Test {
protected:
    LineScanTest()
    {
        config_logs(workdir.file(QStringLiteral("logs")));
        QObject::connect(&scanner, &LineScanController::asking, [this](int adress, int number, int total) {
            asked << QStringLiteral("%1:%2/%3").arg(adress).arg(number).arg(total);
        });
        QObject::connect(&scanner, &LineScanController::scan_finished,
                         [this](const LineScanResult& result) { finished = result; });
        sim.start();
    }

    static MzoSimulator::Options paced(const TempWorkdir& dir)
    {
        MzoSimulator::Options options = linked_unit_options(dir);
        options.pace = true;
        return options;
    }

    // The whole scan, in a plain event loop.
    LineScanResult scan(const QList<int>& adresses, std::chrono::milliseconds timeout = DEFAULT_SCAN_TIMEOUT)
    {
        finished.reset();
        asked.clear();
        scanner.start(sim.port_name(), adresses, timeout);
        EXPECT_EQ(scanner.state(), LineScanController::State::running);
        EXPECT_TRUE(QTest::qWaitFor([this] { return finished.has_value(); }, 120000));
        EXPECT_TRUE(scanner.is_idle());
        return finished.value_or(LineScanResult{});
    }

    QStringList log() const { return log_records(workdir.file(QStringLiteral("logs/mzo.log"))); }

    TempWorkdir workdir;
    MzoSimulator sim{paced(workdir)};
    LineScanController scanner;
    QStringList asked;  // "adress:number/total" per asking signal
    std::optional<LineScanResult> finished;
};

// Every address is asked once for its unit type and nothing else; a unit of
// another type is reported apart, a slow unit still answers in time, and an
// absent address costs the reply timeout, not the second a reading waits.
TEST_F(LineScanTest, FindsExactlyTheUnitsPresentAndReportsAnotherTypeApart)
{
    sim.add_unit(1, generate_log(5, 1));
    sim.add_unit(3, generate_log(5, 3));
    sim.update_faults(3, [](UnitFaults& faults) { faults.reply_delay_ms = 60; });
    sim.add_unit(6, generate_log(5, 6));
    for (std::chrono::milliseconds timeout : {DEFAULT_SCAN_TIMEOUT, 450ms}) {
        SCOPED_TRACE(timeout.count());
        sim.clear_requests();
        sim.update_faults(6, [](UnitFaults& faults) {
            faults.wrong_type_reads = 1;
            faults.wrong_type_value = 12;
        });
        const LineScanResult result = scan(range(1, 8), timeout);

        EXPECT_EQ(result.mzo_adresses, QList<int>({1, 3}));
        ASSERT_EQ(result.other_devices.size(), 1);
        EXPECT_EQ(result.other_devices[0].adress, 6);
        EXPECT_EQ(result.other_devices[0].unit_type, 12);
        EXPECT_EQ(other_devices_text(result.other_devices), QStringLiteral("6 (тип 12)"));
        EXPECT_EQ(result.asked, 8);
        EXPECT_EQ(result.total, 8);
        EXPECT_FALSE(result.canceled);
        EXPECT_TRUE(result.port_failure.isEmpty());
        EXPECT_EQ(asked, QStringList({"1:1/8", "2:2/8", "3:3/8", "4:4/8", "5:5/8", "6:6/8", "7:7/8", "8:8/8"}));

        const std::vector<RequestRecord> requests = sim.requests();
        ASSERT_EQ(requests.size(), 8u);
        for (size_t i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].address, int(i) + 1);
            EXPECT_EQ(requests[i].function, 3);
            EXPECT_EQ(requests[i].start_register, sim::UNIT_TYPE_REGISTER);
            EXPECT_EQ(requests[i].count, 1);
        }
        // After an absent address the next request waits the timeout, and
        // not much more: a loaded machine adds a little, never the second
        // that a reading waits. (The simulator notes a request's time once
        // its thread has read it, which a busy machine may delay a little:
        // a gap may look a bit shorter than the wait.)
        for (int absent : {2, 4, 5, 7}) {
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(
                requests[size_t(absent)].time - requests[size_t(absent) - 1].time);
            EXPECT_GE(gap, timeout * 3 / 4) << "after address " << absent;
            EXPECT_LT(gap, timeout + 700ms) << "after address " << absent;
        }
    }
    const QStringList records = log();
    EXPECT_TRUE(records.contains(QStringLiteral(
        "[INFO] - Поиск МЗО-И на линии. Порт: %1. Адреса: 1, 2, 3, 4, 5, 6, 7, 8. Ожидание ответа: 200 мс")
                                     .arg(sim.port_name())))
        << records.join('\n').toStdString();
    const QString finished_record = QStringLiteral(
        "[INFO] - Поиск МЗО-И завершён. МЗО-И: 1, 3. Другие устройства: 6 (тип 12). Опрошено адресов: 8 из 8 за ");
    EXPECT_EQ(records.filter(finished_record).size(), 2);

    // Nothing answers: an empty result, every address asked.
    const LineScanResult none = scan(range(20, 21));
    EXPECT_TRUE(none.mzo_adresses.isEmpty());
    EXPECT_TRUE(none.other_devices.isEmpty());
    EXPECT_EQ(none.asked, 2);
    EXPECT_EQ(none.line_condition, LINE_SILENCE_MSG);
}

// A reply that arrives but is not valid means something is there: that
// address, and only that one, is asked again. One reply in two garbled: every
// unit is found; a unit whose replies are always garbled is listed as
// answering with errors, with the cause; a foreign device's exception lists
// it under the other devices with the exception's meaning.
TEST_F(LineScanTest, InvalidRepliesAreAskedAgainAndExceptionsAreDevices)
{
    for (int adress : {1, 2, 3})
        sim.add_unit(adress, generate_log(5, adress));
    LineFaults garble;
    garble.garble_every = 2;
    sim.set_line_faults(garble);
    const LineScanResult garbled = scan(range(1, 6));
    EXPECT_EQ(garbled.mzo_adresses, QList<int>({1, 2, 3}));
    EXPECT_TRUE(garbled.faulty.isEmpty());
    EXPECT_TRUE(garbled.line_condition.isEmpty());
    QList<int> asked_adresses;
    for (const RequestRecord& request : sim.requests())
        asked_adresses << request.address;
    // Replies 2 and 4 garbled: units 2 and 3 asked twice, the silent addresses once.
    EXPECT_EQ(asked_adresses, QList<int>({1, 2, 2, 3, 3, 4, 5, 6}));
    EXPECT_EQ(sim.garbled_replies(), 2);

    sim.set_line_faults({});
    sim.clear_requests();
    sim.update_faults(2, [](UnitFaults& f) { f.corrupt_crc = true; });
    sim.add_unit(7, {});
    sim.update_faults(7, [](UnitFaults& f) { f.exception_code = 2; });
    const LineScanResult mixed = scan(range(1, 8));
    EXPECT_EQ(mixed.mzo_adresses, QList<int>({1, 3}));
    ASSERT_EQ(mixed.other_devices.size(), 1);
    EXPECT_EQ(mixed.other_devices[0].exception, 2);
    EXPECT_EQ(other_devices_text(mixed.other_devices), QStringLiteral("7 (исключение 2: недопустимый адрес регистра)"));
    ASSERT_EQ(mixed.faulty.size(), 1);
    EXPECT_EQ(mixed.faulty[0].adress, 2);
    EXPECT_EQ(faulty_adresses_text(mixed.faulty),
              QStringLiteral("2 отвечает с ошибками: ответ с неверной контрольной суммой (CRC)"));
    EXPECT_TRUE(mixed.line_condition.isEmpty()) << "units 1 and 3 answered";
    int to_2 = 0;
    for (const RequestRecord& request : sim.requests())
        to_2 += request.address == 2;
    EXPECT_EQ(to_2, 3) << "the reading's three attempts";
}

// No address gives a valid reply: the search listens to the line and names
// what it carries, for each cause the simulated line can show.
TEST_F(LineScanTest, ALineWithoutValidRepliesIsNamed)
{
    struct Case {
        const char* what;
        LineFaults line;
        bool unit_1 = false;   // a unit at 1
        bool crc_at_2 = false; // a unit at 2 whose every reply has a bad CRC
        QString condition;
    };
    LineFaults echo, other_master, swapped;
    echo.echo = true;
    other_master.other_master_every_ms = 50;
    swapped.swapped_wires = true;
    const Case cases[] = {
        {"nothing", {}, false, false, LINE_SILENCE_MSG},
        {"echo", echo, false, false, LINE_ECHO_MSG},
        {"swapped wires", swapped, true, false, LINE_GARBAGE_MSG},
        {"another master", other_master, false, false, LINE_OTHER_MASTER_MSG},
        {"bad CRC", {}, false, true, LINE_CRC_ERRORS_MSG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MzoSimulator::Options options;
        options.pace = true;
        MzoSimulator line(options);
        if (c.unit_1)
            line.add_unit(1, generate_log(5, 1));
        if (c.crc_at_2) {
            line.add_unit(2, generate_log(5, 2));
            line.update_faults(2, [](UnitFaults& f) { f.corrupt_crc = true; });
        }
        line.set_line_faults(c.line);
        line.start();
        finished.reset();
        scanner.start(line.port_name(), range(1, 3));
        ASSERT_TRUE(QTest::qWaitFor([this] { return finished.has_value(); }, 60000));
        EXPECT_TRUE(finished->mzo_adresses.isEmpty());
        EXPECT_EQ(finished->line_condition, c.condition);
        EXPECT_TRUE(log().contains(
            QStringLiteral("[WARNING] - Поиск МЗО-И: ни один адрес не ответил верно, на линии: %1").arg(c.condition)));
    }
}

// A stop lets the request on the line have its reply or its timeout and
// sends no further one; the worker then closes the port, which opens again
// at once, and the controller takes a new scan.
TEST_F(LineScanTest, CancelEndsTheScanWithinOneReplyTimeoutAndLeavesThePortFree)
{
    sim.add_unit(40, generate_log(5, 40));
    // Long enough that a scan that went on would be plain: 38 further
    // addresses at a second each.
    constexpr std::chrono::milliseconds timeout = 1000ms;
    size_t requests_at_stop = 0;
    QElapsedTimer since_stop;
    const QMetaObject::Connection stop_at_second =
        QObject::connect(&scanner, &LineScanController::asking, [&](int, int number, int) {
            if (number != 2)
                return;
            requests_at_stop = sim.requests().size();
            scanner.stop();
            since_stop.start();
            EXPECT_EQ(scanner.state(), LineScanController::State::stopping);
            scanner.stop();  // a second stop changes nothing
            EXPECT_EQ(scanner.state(), LineScanController::State::stopping);
        });
    const LineScanResult result = scan(range(1, 40), timeout);
    const qint64 stop_ms = since_stop.elapsed();
    QObject::disconnect(stop_at_second);

    EXPECT_TRUE(result.canceled);
    EXPECT_TRUE(result.port_failure.isEmpty());
    EXPECT_TRUE(result.mzo_adresses.isEmpty());
    // At most the request on the line at the stop and one that the
    // simulator's thread had not yet noted reach the unit after it; every
    // address the scan announced was asked, and no other.
    const std::vector<RequestRecord> requests = sim.requests();
    EXPECT_LE(requests.size(), requests_at_stop + 2);
    EXPECT_EQ(result.asked, int(requests.size()));
    EXPECT_LT(result.asked, 40);
    // One reply timeout and the thread's end; a loaded machine may add some,
    // never the 38 s of the addresses left.
    EXPECT_LT(stop_ms, 5 * timeout.count()) << stop_ms;
    EXPECT_TRUE(log().contains(QStringLiteral("[INFO] - Поиск МЗО-И прерван пользователем")));

    // The port is free the moment the scan has finished.
    ModbusClient client(sim.port_name());
    EXPECT_NO_THROW(client.open());
    client.close();
    // And the controller takes the next scan, which finds the unit.
    const LineScanResult next = scan({39, 40});
    EXPECT_FALSE(next.canceled);
    EXPECT_EQ(next.asked, 2);
    EXPECT_EQ(next.mzo_adresses, QList<int>({40}));
}

// A port that cannot be opened ends the scan before any request, with the
// system's reason, logged at ERROR; a stop when idle does nothing.
TEST_F(LineScanTest, APortThatCannotBeOpenedEndsTheScanWithItsReason)
{
    scanner.stop();
    EXPECT_TRUE(scanner.is_idle());
    const QString missing = workdir.file(QStringLiteral("ttyNone"));
    finished.reset();
    scanner.start(missing, range(1, 40));
    ASSERT_TRUE(QTest::qWaitFor([this] { return finished.has_value(); }, 30000));
    EXPECT_FALSE(finished->port_failure.isEmpty());
    EXPECT_EQ(finished->asked, 0);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_TRUE(scanner.is_idle());
    EXPECT_EQ(log().filter(QStringLiteral("[ERROR] - Порт %1 не открывается: ").arg(missing)).size(), 1)
        << log().join('\n').toStdString();
}

// The reading's refusals, with records of the scan's own.
TEST_F(LineScanTest, RefusedWithoutAPortAndWhileMonitoringRuns)
{
    EXPECT_EQ(scanner.refusal(NO_PORT_SELECTED, false), std::optional<QString>(QStringLiteral("Выберите порт")));
    EXPECT_EQ(scanner.refusal(sim.port_name(), true),
              std::optional<QString>(QStringLiteral("Остановите мониторинг перед началом чтения")));
    EXPECT_EQ(scanner.refusal(sim.port_name(), false), std::nullopt);
    const QStringList warnings = log().filter(QStringLiteral("[WARNING]"));
    EXPECT_EQ(warnings, QStringList({"[WARNING] - Не выбран порт при старте поиска МЗО-И",
                                     "[WARNING] - Поиск МЗО-И во время мониторинга. Сначала необходимо остановить "
                                     "мониторинг"}));
    EXPECT_TRUE(sim.requests().empty());
}

}  // namespace

#endif  // Q_OS_UNIX
