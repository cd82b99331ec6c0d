// The reading run's clock and progress rules, on the controller itself: the
// unit's elapsed time counts only between its first packet and a full bar,
// the estimate takes the rate so far, and the bar takes the share read and
// ignores more than all. (The window's progress dialog shows what these
// signals carry; tests/ui/test_reading_window.cpp checks that once.)
#include "app/duration_text.h"
#include "app/reading_run.h"
#include "app/remaining_time.h"

#include "support/qt_printers.h"

#include <QList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A controller with no unit under way, fed as a unit's worker feeds it; what
// it announces is kept.
struct ClockedRun {
    ClockedRun()
    {
        QObject::connect(&run, &ReadingRunController::unit_time_changed, [this](qint64 elapsed, double remaining) {
            passed = duration_text(std::chrono::seconds(elapsed));
            left = remaining_time_text(remaining);
        });
        QObject::connect(&run, &ReadingRunController::progress_changed, [this](int value) { bar << value; });
    }
    // A packet as the worker reports it: the received count, then the bar.
    void receive_packet(int events)
    {
        run.count_received(0, events);
        run.take_progress(true);
    }

    ReadingRunController run{std::make_shared<const CodesDictionary>(), std::make_shared<UnacknowledgedPackets>()};
    QString passed;  // of the last unit_time_changed; empty: none came
    QString left;
    QList<int> bar;  // every progress_changed
};

TEST(ReadingRunClock, ElapsedAndRemainingTimeOnEveryTick)
{
    const struct {
        const char* name;
        int total;
        int per_tick;  // events received before each tick
        int ticks;
        QString passed;
        QString left;
    } cases[] = {
        // 80 of 1000 after ten seconds: 8 per second, 920 left.
        {"worked example", 1000, 8, 10, "00:00:10", "00:01:55"},
        {"just under a day left", 86400, 1, 1, "00:00:01", "23:59:59"},
        {"a day or more left: no time shown", 86401, 1, 1, "00:00:01", ""},
        {"more received than counted: no time shown", 5, 8, 1, "00:00:01", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedRun clocked;
        clocked.run.take_events_count(c.total);
        for (int tick = 0; tick < c.ticks; ++tick) {
            clocked.run.count_received(0, c.per_tick);
            clocked.run.tick_unit_clock();
        }
        EXPECT_EQ(clocked.run.unit_elapsed_seconds(), c.ticks);
        EXPECT_EQ(clocked.passed, c.passed);
        EXPECT_EQ(clocked.left, c.left);
    }
}

TEST(ReadingRunClock, TheUnitsClockRunsOnlyBetweenItsFirstPacketAndAFullBar)
{
    ClockedRun clocked;
    clocked.run.take_events_count(16);

    // Opening, identification and counting are not the unit's time.
    clocked.run.tick_unit_clock();
    EXPECT_EQ(clocked.run.unit_elapsed_seconds(), 0);
    EXPECT_EQ(clocked.passed, QString());

    clocked.receive_packet(8);
    clocked.run.tick_unit_clock();
    EXPECT_EQ(clocked.run.unit_elapsed_seconds(), 1);
    EXPECT_EQ(clocked.passed, QStringLiteral("00:00:01"));
    EXPECT_EQ(clocked.left, QStringLiteral("00:00:01"));

    clocked.receive_packet(8);
    ASSERT_EQ(clocked.bar.last(), 100);
    clocked.run.tick_unit_clock();
    EXPECT_EQ(clocked.run.unit_elapsed_seconds(), 1);

    // A unit slower than a day: its elapsed time goes on past 23:59:59, and
    // the estimate of a day or more is not shown.
    ClockedRun slow;
    slow.run.take_events_count(1000000);
    slow.receive_packet(8);
    for (int tick = 0; tick < 86401; ++tick)
        slow.run.tick_unit_clock();
    EXPECT_EQ(slow.run.unit_elapsed_seconds(), 86401);
    EXPECT_EQ(slow.passed, QStringLiteral("24:00:01"));
    EXPECT_EQ(slow.left, QString());
}

TEST(ReadingRunClock, ProgressBarTakesTheShareReadAndIgnoresMoreThanAll)
{
    // Before the count is known the bar is not touched.
    ClockedRun unknown;
    unknown.run.take_events_count(0);
    unknown.receive_packet(8);
    EXPECT_EQ(unknown.bar, QList<int>());

    // 50 events: each packet of 8 is 16 %; past all of them the bar stays.
    ClockedRun fifty;
    fifty.run.take_events_count(50);
    for (int events : {8, 8, 8, 8, 8, 8, 2, 8})
        fifty.receive_packet(events);
    EXPECT_EQ(fifty.bar, (QList<int>{16, 32, 48, 64, 80, 96, 100}));
}

}  // namespace
