#pragma once
// Hands a worker's rows to the user-interface thread a batch at a time and
// emits them there, one call per row, in order. A queued signal per row costs
// an event, several allocations and a wake-up of the receiving thread each; a
// million rows spent more time on that than on the import itself. Batches
// also keep memory bounded when the receiver is slower than the worker: at
// most one batch waits while the next is filled.
#include "core/models.h"
#include "workers/cancel_flag.h"

#include <QVector>

#include <functional>
#include <memory>

class RowDelivery {
public:
    // `emit_row` runs in the application object's thread (the user-interface
    // thread), or at once when that is the calling thread.
    RowDelivery(const CancelFlag& canceled, std::function<void(const Event&)> emit_row);
    // Drops a batch not yet begun and waits for one being emitted to stop
    // after its current row, so that no row is emitted once this is gone.
    ~RowDelivery();
    RowDelivery(const RowDelivery&) = delete;
    RowDelivery& operator=(const RowDelivery&) = delete;

    // False once cancelled (while waiting for the receiver to take a batch).
    bool add(const Event& event);
    // Hands over the last rows and waits until every row has been emitted;
    // false when cancelled first.
    bool finish();

    struct Batch;

private:
    bool hand_over();

    const CancelFlag& canceled_;
    const std::function<void(const Event&)> emit_row_;
    const bool same_thread_;
    QVector<Event> filling_;
    std::shared_ptr<Batch> handed_over_;
};
