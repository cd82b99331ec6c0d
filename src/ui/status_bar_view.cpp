/*
 * Keeps the status-bar row current by writing into the labels of the window's ui struct. Job
 * totals arrive through the totals_changed signal, while the clock, the lamps and the event count
 * move when a caller invokes their methods. A lamp's state lives in its colour string, which
 * set_lamp changes together with the style sheet and blink reads to decide whether to light it.
 */
#include "ui/status_bar_view.h"

#include "app/duration_text.h"
#include "app/job_center.h"
#include "ui/main_window_ui.h"
#include "ui/styles.h"

#include <QLabel>
#include <QTimer>

namespace {
constexpr int LAMP_LIT_MS = 500;
}  // namespace

StatusBarView::StatusBarView(const MainWindowUi& ui_param, JobCenter& jobs_param, QObject* parent)
    : QObject(parent), ui(ui_param), jobs(jobs_param)
{
    connect(&jobs, &JobCenter::totals_changed, this, &StatusBarView::show_totals);
}

void StatusBarView::count_second()
{
    // Counts calls, not real time: 90 calls show 90 seconds, however far apart they came.
    ++statusbar_time;
    ui.label_session_time->setText(duration_text(std::chrono::seconds(statusbar_time), DurationForm::days_and_clock));
}

void StatusBarView::blink(const QString& text)
{
    // A request that finds its lamp lit is dropped; the pending switch-off keeps its time.
    if (text == QLatin1String("Rx") && rx_color == QLatin1String("white")) {
        set_lamp(QStringLiteral("Rx_blink"));
        // With `this` as its context, the switch-off is dropped if the view is destroyed first. An
        // "Rx" at 0 ms lights the lamp, one at 300 ms is ignored, and the lamp goes white at about
        // 500 ms.
        QTimer::singleShot(LAMP_LIT_MS, this, [this] { set_lamp(QStringLiteral("Rx_white")); });
    } else if (text == QLatin1String("Tx") && tx_color == QLatin1String("white")) {
        set_lamp(QStringLiteral("Tx_blink"));
        QTimer::singleShot(LAMP_LIT_MS, this, [this] { set_lamp(QStringLiteral("Tx_white")); });
    }
}

// The sheet and the colour string must change together, since blink trusts the string. Any other
// command changes nothing.
void StatusBarView::set_lamp(const QString& command)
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

void StatusBarView::show_totals(qint64 sent, qint64 received)
{
    ui.label_trans_packets->setText(QStringLiteral("Передано:  %1").arg(sent));
    ui.label_rec_packets->setText(QStringLiteral("Получено:  %1").arg(received));
}

void StatusBarView::show_events_count(qint64 shown, qint64 stored)
{
    ui.label_count_of_log_entries->setText(
        shown == stored ? QStringLiteral("Количество записей: %1").arg(stored)
                        : QStringLiteral("Количество записей: %1 из %2").arg(shown).arg(stored));
}

void StatusBarView::show_stored_count()
{
    ui.label_count_of_log_entries->setText(
        QStringLiteral("Количество записей: %1").arg(jobs.stored_events_count()));
}
