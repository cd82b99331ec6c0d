#pragma once
// The program's end as the window sees it: on the window's close and on the
// application's quit, every job's worker is told to stop (its pauses wake at
// once, it closes its port) and every nested loop ends (the reading run's,
// the waits for the line, the waiting and result dialogs); the window's
// destruction, right after the event loop has ended, waits for the jobs'
// threads, so the process never ends with a worker still on the line. A
// monitoring worker that has stored a packet first completes its
// acknowledgement (at most three attempts, the window already gone), so that
// the unit does not hand that packet out again.
//
// A quit ends every event loop that runs and makes every later one return at
// once, so a nested loop run again after it would spin for ever: the quit is
// noted (its event, the critical-error handler's way, or the system's
// session end) and the loops stop there.
#include <QObject>

class JobCenter;

class ProgramLeaving : public QObject {
    Q_OBJECT
public:
    // Watches the application from now on; `jobs` outlives the watcher.
    ProgramLeaving(JobCenter& jobs, QObject* parent);

    // Touches neither the store nor a widget's contents: a quit may come
    // from the critical-error handler of a failing store, and nothing here
    // may fail. Then `left`, for the faces to close their dialogs.
    void leave();

signals:
    void left();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    JobCenter& jobs;
};
