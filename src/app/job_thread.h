#pragma once
// How every controller owns the worker of its job (not a thread itself: the
// holder of the job's current WorkerThread): one WorkerThread at a
// time, from the job's start until its thread has ended and the worker is
// released. Then the owner is dropped and `released` follows: the port (or
// the store) is free and the job's last signal has been handled. A new job
// starts only after that. Destroying a JobThread while its job runs stops
// the worker and waits for its thread.
#include "workers/worker_thread.h"

#include <QObject>

#include <memory>

class JobThread : public QObject {
    Q_OBJECT
public:
    explicit JobThread(QObject* parent = nullptr);
    ~JobThread() override;

    // Takes `worker`, whose signals the caller has connected, and starts it
    // in a thread of its own. A previous job not yet released is dropped
    // first, without `released`: its worker is stopped and its thread
    // waited for.
    void start(std::unique_ptr<Worker> worker);
    // Sets the worker's cancel flag and asks its thread to end; does not wait.
    void stop();
    // Asks the thread to end once the worker's run has returned.
    void quit();
    // Blocks until the job's thread has ended; for the owner's destruction,
    // after stop().
    void wait();

    // A job started and not yet released: its worker may still hold the port
    // or have signals on their way.
    bool is_on_line() const { return current_ != nullptr; }
    // The job's run has returned and its thread has ended; only its release
    // is still on its way.
    bool has_ended() const;
    // The current job's owner and worker, or null.
    const WorkerThread* worker_thread() const { return current_.get(); }
    const Worker* worker() const { return current_ ? current_->worker() : nullptr; }

signals:
    // The job's thread has ended and its worker and owner are gone.
    void released();

private:
    void drop(quint64 job);

    std::unique_ptr<WorkerThread> current_;
    // Counts the jobs started, so that the release of a replaced one is told
    // from that of the current one.
    quint64 job_ = 0;
};
