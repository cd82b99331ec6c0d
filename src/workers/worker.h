#pragma once
// Base of every background worker: a Qt object moved to a thread of its own
// and started through the thread's `started` signal. `run` runs to its end and
// returns; the worker talks back only through queued signals.
#include "workers/cancel_flag.h"

#include <QObject>

class Worker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Set by the user-interface thread to stop the worker, or by the worker
    // itself when it stops on a failure; never reset (a worker serves one run).
    CancelFlag is_canceled;

public slots:
    virtual void run() = 0;
};
