#include "app/job_thread.h"

JobThread::JobThread(QObject* parent) : QObject(parent)
{
}

// The owner's own destruction stops the worker and waits for its thread.
JobThread::~JobThread() = default;

void JobThread::start(std::unique_ptr<Worker> worker)
{
    current_.reset();
    // A child, so that the job is found among the controller's objects.
    current_ = std::make_unique<WorkerThread>(std::move(worker), this);
    // Queued: the owner is dropped after its `released` has been emitted,
    // never from inside it.
    const quint64 job = ++job_;
    connect(
        current_.get(), &WorkerThread::released, this, [this, job] { drop(job); }, Qt::QueuedConnection);
    current_->start();
}

void JobThread::stop()
{
    if (!current_)
        return;
    current_->stop();
    current_->quit();
}

void JobThread::quit()
{
    if (current_)
        current_->quit();
}

void JobThread::wait()
{
    if (current_)
        current_->wait();
}

bool JobThread::has_ended() const
{
    return current_ && current_->wait(0);
}

void JobThread::drop(quint64 job)
{
    // A job replaced meanwhile is gone already.
    if (job != job_)
        return;
    current_.reset();
    emit released();
}
