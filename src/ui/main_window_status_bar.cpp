// The status bar: the one-second timer and the running-time clock, the link
// lamps, the sent and received counters and the stored-event count.
#include "ui/main_window.h"

#include "app/duration_text.h"
#include "store/crud.h"
#include "ui/styles.h"

#include <QLabel>
#include <QTimer>

namespace {
constexpr int TIMER_INTERVAL_MS = 1000;
constexpr int LAMP_LIT_MS = 500;
}  // namespace

void MainWindow::setup_status_bar()
{
    // Created stopped; start_timer() sets it going. The window is its parent and deletes it.
    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("timer"));
    timer->setInterval(TIMER_INTERVAL_MS);
    // One tick reaches the clock first, then the unit's and the run's times.
    connect(timer, &QTimer::timeout, this, &MainWindow::set_statusbar_time);
    connect(timer, &QTimer::timeout, this, &MainWindow::set_reading_progress_dialog_time);
    connect(timer, &QTimer::timeout, this, &MainWindow::set_total_reading_time);
}

// Only the first call has an effect. Starting a running QTimer again would restart its current
// interval, and a reading calls this every time. The count of seconds is not reset here, so the
// clock runs on across readings.
void MainWindow::start_timer()
{
    if (is_timer_started)
        return;
    timer->start(TIMER_INTERVAL_MS);
    is_timer_started = true;
}

// Counts the ticks received since the timer was started rather than reading the system clock.
void MainWindow::set_statusbar_time()
{
    ++statusbar_time;
    ui.label_session_time->setText(duration_text(std::chrono::seconds(statusbar_time), DurationForm::days_and_clock));
}

// The colour name serves as the lamp's state: only "white" accepts a new blink, and the switch-off
// brings "white" back. Texts other than "Rx" and "Tx" do nothing.
void MainWindow::get_rx_tx_blink(const QString& text)
{
    // A request that finds its lamp lit is dropped; the pending switch-off keeps its time.
    if (text == QLatin1String("Rx") && rx_color == QLatin1String("white")) {
        rx_tx_blink(QStringLiteral("Rx_blink"));
        // With the window as context object, a pending switch-off is dropped if the window is
        // destroyed first.
        QTimer::singleShot(LAMP_LIT_MS, this, [this] { rx_tx_blink(QStringLiteral("Rx_white")); });
    } else if (text == QLatin1String("Tx") && tx_color == QLatin1String("white")) {
        rx_tx_blink(QStringLiteral("Tx_blink"));
        QTimer::singleShot(LAMP_LIT_MS, this, [this] { rx_tx_blink(QStringLiteral("Tx_white")); });
    }
}

// Changes a lamp's style and its colour name together. get_rx_tx_blink() decides by the name
// alone, so a style changed without it would leave the lamp refusing blinks or restarting them
// while lit. An unknown command changes nothing.
void MainWindow::rx_tx_blink(const QString& command)
{
    if (command == QLatin1String("Rx_blink")) {
        ui.rx->setStyleSheet(rx_stylesheet);
        rx_color = QStringLiteral("green");
    } else if (command == QLatin1String("Tx_blink")) {
        ui.tx->setStyleSheet(tx_stylesheet);
        tx_color = QStringLiteral("red");
    } else if (command == QLatin1String("Rx_white")) {
        ui.rx->setStyleSheet(rx_tx_white_stylesheet);
        rx_color = QStringLiteral("white");
    } else if (command == QLatin1String("Tx_white")) {
        ui.tx->setStyleSheet(rx_tx_white_stylesheet);
        tx_color = QStringLiteral("white");
    }
}

// The arguments are increments, sent first and received second: calls with (1, 0) and then (1, 1)
// show 2 sent and 1 received.
void MainWindow::set_rec_trans_data(int trans, int rec)
{
    total_trans_packets_count += trans;
    total_rec_packets_count += rec;
    ui.label_trans_packets->setText(QStringLiteral("Передано:  %1").arg(total_trans_packets_count));
    ui.label_rec_packets->setText(QStringLiteral("Получено:  %1").arg(total_rec_packets_count));
}

// The flag is ignored; the number is counted in the database on each call, so it cannot drift from
// what is stored.
void MainWindow::set_loaded_events_count(bool)
{
    ui.label_count_of_log_entries->setText(
        QStringLiteral("Количество записей: %1").arg(get_count_of_logs_in_db()));
}

qint64 MainWindow::get_count_of_logs_in_db()
{
    return count_events(session.value());
}
