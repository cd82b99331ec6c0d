#pragma once
// The status bar's running state: the running-time clock, the link lamps,
// the sent and received counters and the stored-event count, as the window's
// status-bar row shows them.
#include <QObject>
#include <QString>

class JobCenter;
struct MainWindowUi;

class StatusBarView : public QObject {
    Q_OBJECT
public:
    // `ui` and `jobs` outlive the view; the view is a child of `parent`.
    StatusBarView(const MainWindowUi& ui, JobCenter& jobs, QObject* parent);

    // One tick of the one-second clock.
    void count_second();
    // A job's "Tx" or "Rx": lights its lamp for a moment unless it is lit.
    void blink(const QString& text);
    // "Rx_blink", "Tx_blink", "Rx_white" or "Tx_white": sets the lamp.
    void set_lamp(const QString& command);
    void show_totals(qint64 sent, qint64 received);
    // The stored events, or "N из M" when the table shows only some of them.
    void show_events_count(qint64 shown, qint64 stored);
    void show_stored_count();

private:
    const MainWindowUi& ui;
    JobCenter& jobs;
    qint64 statusbar_time = 0;  // whole seconds
    QString rx_color = QStringLiteral("white");
    QString tx_color = QStringLiteral("white");
};
