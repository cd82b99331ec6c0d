#include "workers/row_delivery.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Large enough to make the per-batch cost vanish, small enough that the
// receiving thread gets back to its event loop (repaints) often.
constexpr int ROWS_PER_BATCH = 1000;
constexpr std::chrono::milliseconds CANCEL_POLL{20};

bool runs_in_application_thread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || app->thread() == QThread::currentThread();
}

}  // namespace

struct RowDelivery::Batch {
    enum class State { waiting, emitting, done, dropped };

    QVector<Event> rows;
    std::function<void(const Event&)> emit_row;
    // The worker's flag: it outlives any batch that is still to emit, since
    // the worker waits for such a batch or drops it before it goes.
    const CancelFlag* canceled = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::waiting;
    std::atomic<bool> stop{false};

    // In the receiving thread.
    void deliver()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (state == State::dropped)
                return;
            state = State::emitting;
        }
        for (const Event& row : rows) {
            if (stop || *canceled)
                break;
            emit_row(row);
        }
        set_state(State::done);
    }

    void set_state(State new_state)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            state = new_state;
        }
        changed.notify_all();
    }

    // True once emitted; false when `canceled` was set first.
    bool wait_done(const CancelFlag& canceled)
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (state != State::done) {
            if (canceled)
                return false;
            changed.wait_for(lock, CANCEL_POLL);
        }
        return true;
    }

    void drop()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (state == State::waiting) {
            state = State::dropped;
            return;
        }
        stop = true;
        changed.wait(lock, [this] { return state == State::done; });
    }
};

RowDelivery::RowDelivery(const CancelFlag& canceled, std::function<void(const Event&)> emit_row)
    : canceled_(canceled), emit_row_(std::move(emit_row)), same_thread_(runs_in_application_thread())
{
    filling_.reserve(ROWS_PER_BATCH);
}

RowDelivery::~RowDelivery()
{
    if (handed_over_)
        handed_over_->drop();
}

bool RowDelivery::add(const Event& event)
{
    if (same_thread_) {
        emit_row_(event);
        return true;
    }
    filling_.append(event);
    return filling_.size() < ROWS_PER_BATCH || hand_over();
}

bool RowDelivery::finish()
{
    if (same_thread_)
        return true;
    if (!filling_.isEmpty() && !hand_over())
        return false;
    return !handed_over_ || handed_over_->wait_done(canceled_);
}

bool RowDelivery::hand_over()
{
    // One batch at a time in the receiver's queue: a new one goes only once
    // the previous one has been emitted, so batches never interleave even if
    // a slot runs a nested event loop.
    if (handed_over_ && !handed_over_->wait_done(canceled_))
        return false;
    auto batch = std::make_shared<Batch>();
    batch->rows.swap(filling_);
    batch->emit_row = emit_row_;
    batch->canceled = &canceled_;
    filling_.reserve(ROWS_PER_BATCH);
    handed_over_ = batch;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [batch] { batch->deliver(); }, Qt::QueuedConnection);
    return true;
}
