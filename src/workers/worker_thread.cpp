#include "workers/worker_thread.h"

// QThread::wait orders everything the worker's thread did before the waiter
// goes on, but ThreadSanitizer cannot see that order in a Qt not built for
// it (Qt's locks wait on futexes directly). The end of the run and the wait
// for it are stated to it explicitly; elsewhere these do nothing.
#if defined(__SANITIZE_THREAD__)
#define MZO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MZO_THREAD_SANITIZER 1
#endif
#endif

#ifdef MZO_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

WorkerThread::WorkerThread(std::unique_ptr<Worker> worker, QObject* parent)
    : QObject(parent), worker_(std::move(worker)), thread_(std::make_unique<QThread>())
{
}

WorkerThread::~WorkerThread()
{
    if (!thread_)
        return;
    stop();
    quit();
    wait_for_run_end();
    // Nothing is announced from a destructor; the members release the rest.
}

void WorkerThread::start()
{
    if (started_ || !worker_)
        return;
    started_ = true;
    Worker* worker = worker_.get();
    QThread* thread = thread_.get();
    QThread* home = QThread::currentThread();
    worker->moveToThread(thread);
    // Runs in the worker's thread. Afterwards the worker goes home, so that it
    // is deleted in the thread that owns it, and the thread ends.
    connect(thread, &QThread::started, worker, [worker, thread, home] {
        worker->run();
        worker->moveToThread(home);
        thread->quit();
#ifdef MZO_THREAD_SANITIZER
        __tsan_release(worker);  // the run's end, for wait_for_run_end
#endif
    });
    connect(thread, &QThread::finished, this, &WorkerThread::release, Qt::QueuedConnection);
    thread->start();
}

void WorkerThread::stop()
{
    if (worker_)
        worker_->is_canceled = true;
}

void WorkerThread::quit()
{
    if (thread_)
        thread_->quit();
}

bool WorkerThread::wait(unsigned long milliseconds)
{
    return !thread_ || thread_->wait(milliseconds);
}

void WorkerThread::wait_for_run_end()
{
    thread_->wait();
#ifdef MZO_THREAD_SANITIZER
    __tsan_acquire(worker_.get());
#endif
}

void WorkerThread::release()
{
    if (released_ || !thread_)
        return;
    // QThread::finished has been emitted; wait for the thread's very end.
    wait_for_run_end();
    worker_.reset();
    thread_.reset();
    released_ = true;
    emit released();
}
