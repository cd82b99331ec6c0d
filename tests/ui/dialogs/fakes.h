#pragma once
// Stand-ins for what the dialogs call out to: the main window's side of
// their interfaces and the system's web browser. They record the calls.
#include "device/ports.h"
#include "ui/dialogs/reading_progress_dialog.h"
#include "ui/dialogs/select_mzo_adress_dialog.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

class RecordingStarter : public ReadingRunStarter {
public:
    void start_reading_all_mzo(const QList<int>& adresses, bool add_to_read) override
    {
        calls << adresses;
        added_to_read << add_to_read;
        if (on_start)
            on_start();
    }

    QString line_scan_port() const override { return port; }
    bool is_monitoring_running() const override { return monitoring; }
    bool wait_for_free_line() override
    {
        ++line_waits;
        return line_freed;
    }

    QList<QList<int>> calls;
    QList<bool> added_to_read;
    std::function<void()> on_start;
    QString port = NO_PORT_SELECTED;
    bool monitoring = false;
    // What the wait for a stopped monitoring gives: false as after the
    // window's close during the wait.
    bool line_freed = true;
    int line_waits = 0;
};

class RecordingProgressParent : public ReadingProgressParent {
public:
    void cancel_current_reading_worker() override { steps << QStringLiteral("worker"); }
    void set_mzo_reading_canceled() override { steps << QStringLiteral("run"); }
    void exec_cancelling_reading_process_dialog() override
    {
        steps << QStringLiteral("cancelling");
        if (on_cancelling)
            on_cancelling();
    }
    void close_reading_progress_modal_dialog() override { steps << QStringLiteral("close"); }

    QStringList steps;
    std::function<void()> on_cancelling;
};

// Receives the addresses that would go to the system's web browser
// (QDesktopServices::setUrlHandler calls `open`).
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};
