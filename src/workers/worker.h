#pragma once
// Base of every background worker: a Qt object moved to a thread of its own
// and started through the thread's `started` signal (WorkerThread does both).
// `run` runs to its end and returns; the worker talks back only through
// queued signals.
#include "workers/cancel_flag.h"

#include <QObject>

#include <atomic>

class Worker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Set by the user-interface thread to stop the worker, or by the worker
    // itself when it stops on a failure; never reset (a worker serves one run).
    CancelFlag is_canceled;

    // True when the flag was set from outside (the user's stop), not by the
    // worker's own failure handling.
    bool is_stopped_by_user() const { return is_canceled && !stopped_on_failure_.load(); }

public slots:
    virtual void run() = 0;

protected:
    // The worker stops on its own failure: sets the flag and remembers why.
    void cancel_on_failure()
    {
        stopped_on_failure_ = true;
        is_canceled = true;
    }

private:
    std::atomic<bool> stopped_on_failure_{false};
};
