// The status bar: running-time clock, link lamps, counters and the stored-event count.
#include "store/crud.h"
#include "ui/running_time.h"
#include "ui/styles.h"
#include "window_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using StatusBarTest = WindowTest;

TEST_F(StatusBarTest, ClockCountsTicksInTheDayForm)
{
    MainWindow& w = make_window();
    QLabel* clock = w.widgets().label_session_time;
    auto timer = w.findChild<QTimer*>(QStringLiteral("timer"));
    ASSERT_NE(timer, nullptr);

    // A tick of the one-second timer reaches the clock.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
    EXPECT_EQ(clock->text(), QStringLiteral("00:00:01"));
    for (int tick = 1; tick < 86399; ++tick)
        w.set_statusbar_time();
    EXPECT_EQ(clock->text(), QStringLiteral("23:59:59"));
    w.set_statusbar_time();
    EXPECT_EQ(clock->text(), QStringLiteral("1:00:00:00"));

    const std::vector<std::pair<qint64, QString>> longer = {
        {90061, "1:01:01:01"},
        {31 * 86400, "31:00:00:00"},
        {40 * 86400, "40:00:00:00"},
        {100 * 86400 + 3599, "100:00:59:59"},
    };
    for (const auto& [seconds, text] : longer)
        EXPECT_EQ(running_time_text(seconds), text);
}

// Waits until the lamp's style is `style`; returns the milliseconds since `since`.
qint64 wait_for_style(const QLabel* lamp, const QString& style, const QElapsedTimer& since)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return lamp->styleSheet() == style; }, 3000));
    return since.elapsed();
}

TEST_F(StatusBarTest, LampsLightForHalfASecondAndDropRequestsWhileLit)
{
    MainWindow& w = make_window();
    const MainWindowUi& ui = w.widgets();

    QElapsedTimer clock;
    clock.start();
    w.get_rx_tx_blink(QStringLiteral("Rx"));
    EXPECT_EQ(ui.rx->styleSheet(), rx_stylesheet);
    EXPECT_EQ(ui.tx->styleSheet(), rx_tx_white_stylesheet);
    QTest::qWait(250);
    // A second request while lit is dropped: the switch-off keeps its time.
    w.get_rx_tx_blink(QStringLiteral("Rx"));
    // The other lamp lights on its own.
    w.get_rx_tx_blink(QStringLiteral("Tx"));
    EXPECT_EQ(ui.tx->styleSheet(), tx_stylesheet);
    const qint64 rx_dark_after = wait_for_style(ui.rx, rx_tx_white_stylesheet, clock);
    EXPECT_GE(rx_dark_after, 500);
    EXPECT_LT(rx_dark_after, 750);
    EXPECT_EQ(ui.tx->styleSheet(), tx_stylesheet);
    EXPECT_GE(wait_for_style(ui.tx, rx_tx_white_stylesheet, clock), 750);

    // Any other text changes nothing; a request after the lamp went dark lights it again.
    w.get_rx_tx_blink(QStringLiteral("rx"));
    w.rx_tx_blink(QStringLiteral("Rx_green"));
    EXPECT_EQ(ui.rx->styleSheet(), rx_tx_white_stylesheet);
    w.get_rx_tx_blink(QStringLiteral("Rx"));
    EXPECT_EQ(ui.rx->styleSheet(), rx_stylesheet);
}

TEST_F(StatusBarTest, CountersAndStoredEventCount)
{
    MainWindow& w = make_window();
    const MainWindowUi& ui = w.widgets();

    w.set_rec_trans_data(8, 0);
    EXPECT_EQ(ui.label_trans_packets->text(), QStringLiteral("Передано:  8"));
    EXPECT_EQ(ui.label_rec_packets->text(), QStringLiteral("Получено:  0"));
    w.set_rec_trans_data(0, 8);
    w.set_rec_trans_data(8, 0);
    w.set_rec_trans_data(0, 5);
    EXPECT_EQ(ui.label_trans_packets->text(), QStringLiteral("Передано:  16"));
    EXPECT_EQ(ui.label_rec_packets->text(), QStringLiteral("Получено:  13"));

    w.set_loaded_events_count();
    EXPECT_EQ(ui.label_count_of_log_entries->text(), QStringLiteral("Количество записей: 0"));
    // Events committed through another connection count at once.
    insert_events(*store, {make_event(1, "2024.01.01 00:00:00", 148),
                           make_event(2, "2024.01.01 00:00:01", 148)});
    w.set_loaded_events_count(true);
    EXPECT_EQ(ui.label_count_of_log_entries->text(), QStringLiteral("Количество записей: 2"));
    EXPECT_EQ(w.get_count_of_logs_in_db(), 2);
}

}  // namespace
