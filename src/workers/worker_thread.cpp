#include "workers/worker_thread.h"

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
    thread_->wait();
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

void WorkerThread::release()
{
    if (released_ || !thread_)
        return;
    // `finished` has been emitted; wait for the thread's very end.
    thread_->wait();
    worker_.reset();
    thread_.reset();
    released_ = true;
    emit finished();
}
