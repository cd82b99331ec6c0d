#pragma once
// The waiting notices the jobs need: the stopped monitoring that still
// finishes its exchange with the unit, monitoring's large burst, and the
// import. Each blocks the window's input until its job lets go.
#include <QObject>
#include <QPointer>

#include <memory>

class DownloadingMessageDialog;

class WaitingDialogs : public QObject {
    Q_OBJECT
public:
    explicit WaitingDialogs(QObject* parent);
    ~WaitingDialogs() override;

    // The wait for the line runs its own loop (JobCenter::wait_for_free_line):
    // the notice is only shown and closed.
    void show_line_wait();
    void end_line_wait();
    // Shown (true) or closed (false) as monitoring's worker announces a
    // large burst; the burst's rows and counters keep arriving through its
    // loop.
    void show_monitoring_burst(bool shown);
    // Runs the import's notice until end_import_wait (or close_all).
    void run_import_wait();
    void end_import_wait();
    // On the program's end: a notice still open would keep its loop, and
    // with it the program, from ending.
    void close_all();

private:
    std::unique_ptr<DownloadingMessageDialog> line_wait_dialog;
    QPointer<DownloadingMessageDialog> monitoring_dialog;
    std::unique_ptr<DownloadingMessageDialog> import_dialog;
};
