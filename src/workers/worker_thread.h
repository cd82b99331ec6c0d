#pragma once
// The owner of one worker and its thread. The only place in the program that
// creates a QThread; JobThread (app/job_thread.h) holds one at a time for a
// controller.
//
//   auto worker = std::make_unique<ReadingMZOWorker>(port, adress, codes);
//   connect(worker.get(), &ReadingMZOWorker::mzo_reading_result, controller, ...);
//   auto thread = std::make_unique<WorkerThread>(std::move(worker));
//   connect(thread.get(), &WorkerThread::released, controller, ...);  // the port is free
//   thread->start();
//   ...
//   thread->stop();  // the user's stop; `released` follows once run has returned
//
// Once `run` has returned the thread ends by itself; the worker and the thread
// are then released in the owner's thread and `released` is emitted. Destroying
// the owner while the worker runs stops it and waits for the thread to end.
#include "workers/worker.h"

#include <QObject>
#include <QThread>

#include <climits>
#include <memory>

class WorkerThread : public QObject {
    Q_OBJECT
public:
    // Takes the worker; it stays in the caller's thread until start(), so the
    // caller may connect its signals in between.
    explicit WorkerThread(std::unique_ptr<Worker> worker, QObject* parent = nullptr);
    ~WorkerThread() override;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // The worker until it is released (then nullptr).
    Worker* worker() const { return worker_.get(); }

    // Moves the worker to a new thread and starts it; `run` follows in that
    // thread. Only the first call does anything.
    void start();
    // Sets the worker's cancel flag: the user's stop. Does not wait.
    void stop();
    // Asks the thread to end; it ends anyway once `run` has returned.
    void quit();
    // Waits until the thread has ended (true) or the time is up (false). The
    // release and `released` follow in the owner's event loop, not here.
    bool wait(unsigned long milliseconds = ULONG_MAX);

    // Started and not yet released.
    bool is_running() const { return started_ && !released_; }
    // The thread has ended and the worker and the thread are gone.
    bool is_released() const { return released_; }

signals:
    // The thread has ended and the worker and the thread are released.
    // Emitted once, in the owner's thread. To drop the owner from a slot of
    // this signal, use deleteLater.
    void released();

private:
    void release();
    // Waits for the thread's end, after which everything the worker's run
    // did is seen by this thread.
    void wait_for_run_end();

    std::unique_ptr<Worker> worker_;
    std::unique_ptr<QThread> thread_;
    bool started_ = false;
    bool released_ = false;
};
