// The search at other speeds as a job, against a simulated unit set to
// another speed and parity: it answers only when the pseudo-terminal is set
// so, which the simulator reads from the terminal's settings.
#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "app/speed_search.h"
#include "log/logs_configs.h"
#include "simulator.h"
#include "support/temp_workdir.h"
#include "unit_log.h"

#include <QStringList>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;

namespace {

// The search names the setting the unit answers at (and no other), after
// every setting and address was tried, the progress counted to the end.
TEST(SpeedSearch, FindsAUnitSetTo9600EvenParity)
{
    TempWorkdir workdir;
    config_logs(workdir.file(QStringLiteral("logs")));
    MzoSimulator sim;
    sim.add_unit(2, generate_log(5, 2));
    UnitLineSettings unit_settings;
    unit_settings.baud = 9600;
    unit_settings.parity = 'E';
    unit_settings.stop_bits = 1;
    sim.update_faults(2, [&](UnitFaults& f) { f.settings = unit_settings; });
    sim.add_unit(3, {});
    sim.update_faults(3, [&](UnitFaults& f) {
        f.settings = UnitLineSettings{115200, 8, 'N', 1};
        f.exception_code = 2;
    });
    sim.start();

    SpeedSearchController search;
    std::optional<SpeedSearchResult> finished;
    int last_number = 0;
    int total = 0;
    QObject::connect(&search, &SpeedSearchController::progress, [&](const QString&, int, int number, int all) {
        last_number = number;
        total = all;
    });
    QObject::connect(&search, &SpeedSearchController::search_finished,
                     [&](const SpeedSearchResult& result) { finished = result; });
    search.start(sim.port_name(), {1, 2, 3}, other_usual_settings(), 30ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, 120000));
    EXPECT_TRUE(search.is_idle());

    EXPECT_EQ(total, 16 * 3);
    EXPECT_EQ(last_number, total);
    ASSERT_EQ(finished->answers.size(), 2);
    EXPECT_EQ(finished->answers[0].settings, QStringLiteral("9600 8E1"));
    EXPECT_EQ(finished->answers[0].adress, 2);
    EXPECT_EQ(finished->answers[0].unit_type, 60);
    EXPECT_EQ(finished->answers[1].settings, QStringLiteral("115200 8N1"));
    EXPECT_EQ(finished->answers[1].exception, 2);
    EXPECT_EQ(speed_search_text(*finished),
              QStringLiteral("МЗО-И 2 отвечает на 9600 8E1: установите в блоке 19200 8N2, программа читает только так\n"
                             "Устройство 3 (исключение 2) отвечает на 115200 8N1"));
    // Every request reached the line (the simulator notes the last one in its
    // own thread, perhaps after the search has ended).
    EXPECT_TRUE(sim.wait_for_requests(std::size_t(total), 5s));
    EXPECT_EQ(int(sim.requests().size()), total);

    sim.clear_faults(2);
    sim.clear_faults(3);
    sim.set_line_faults(LineFaults{false, 0, true});
    finished.reset();
    search.start(sim.port_name(), {2}, {SerialSettings{9600, 8, 'E', 1}}, 30ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, 60000));
    EXPECT_EQ(speed_search_text(*finished), QStringLiteral("Ни на одной из скоростей никто не ответил"));
}

}  // namespace

#endif
