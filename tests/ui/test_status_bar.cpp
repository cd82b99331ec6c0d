// The status bar: running-time clock, link lamps, counters and the stored-event count.
#include "store/crud.h"
#include "ui/styles.h"
#include "window_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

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
    // Longer times: the day form of duration_text (tests/app/test_duration_text.cpp).
}

// Each style a lamp takes (a change of its style sheet), with the milliseconds
// since `clock` started, in the order they came.
struct LampChanges : QObject {
    LampChanges(QLabel* rx_lamp, QLabel* tx_lamp, const QElapsedTimer& since) : rx(rx_lamp), tx(tx_lamp), clock(since)
    {
        rx->installEventFilter(this);
        tx->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange) {
            const auto lamp = static_cast<QLabel*>(watched);
            const QString name = lamp == rx ? QStringLiteral("Rx") : QStringLiteral("Tx");
            const auto last = std::find_if(changes.rbegin(), changes.rend(), [&](const Change& c) { return c.lamp == name; });
            if (last == changes.rend() || last->style != lamp->styleSheet())
                changes.push_back({name, lamp->styleSheet(), clock.elapsed()});
        }
        return false;
    }
    struct Change {
        QString lamp;
        QString style;
        qint64 ms;
    };
    QLabel* rx;
    QLabel* tx;
    const QElapsedTimer& clock;
    std::vector<Change> changes;
};

// The lit time is measured on the lamps' own changes; the second request is
// made while Rx is certainly lit (no event is handled before it), and whether
// it moved Rx's switch-off shows in the order of the two switch-offs, not in
// a bound that a busy machine could overrun.
TEST_F(StatusBarTest, LampsLightForHalfASecondAndDropRequestsWhileLit)
{
    MainWindow& w = make_window();
    const MainWindowUi& ui = w.widgets();
    QElapsedTimer clock;
    clock.start();
    LampChanges lamps(ui.rx, ui.tx, clock);

    const qint64 rx_lit = clock.elapsed();
    w.get_rx_tx_blink(QStringLiteral("Rx"));
    EXPECT_EQ(ui.rx->styleSheet(), rx_stylesheet);
    EXPECT_EQ(ui.tx->styleSheet(), rx_tx_white_stylesheet);
    // The other lamp lights on its own, later.
    QThread::msleep(50);
    const qint64 tx_lit = clock.elapsed();
    w.get_rx_tx_blink(QStringLiteral("Tx"));
    EXPECT_EQ(ui.tx->styleSheet(), tx_stylesheet);
    // A request while lit, later still, is dropped: Rx's switch-off keeps its
    // time and so still comes before Tx's; a restarted one would come after.
    QThread::msleep(50);
    EXPECT_EQ(ui.rx->styleSheet(), rx_stylesheet);
    w.get_rx_tx_blink(QStringLiteral("Rx"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.tx->styleSheet() == rx_tx_white_stylesheet; }, 30000));
    QCoreApplication::processEvents();
    const auto is_dark = [](const LampChanges::Change& c) { return c.style == rx_tx_white_stylesheet; };
    std::vector<LampChanges::Change> dark;
    std::copy_if(lamps.changes.begin(), lamps.changes.end(), std::back_inserter(dark), is_dark);
    ASSERT_EQ(dark.size(), 2u) << "each lamp went dark once";
    EXPECT_EQ(dark[0].lamp, QStringLiteral("Rx"));
    EXPECT_EQ(dark[1].lamp, QStringLiteral("Tx"));
    EXPECT_GE(dark[0].ms - rx_lit, 500);
    EXPECT_GE(dark[1].ms - tx_lit, 500);
    EXPECT_EQ(ui.rx->styleSheet(), rx_tx_white_stylesheet);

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
