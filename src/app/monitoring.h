#pragma once
// Monitoring: unit 1 watched by a MonitoringWorker in a thread of its own.
// The controller holds monitoring's state (State, the worker, the rows set
// aside during an import) and announces what a window shows.
//
// One worker on the line at a time. States: idle → running (start) →
// stopping (stop) → idle (port_released). A stop sets the worker's cancel
// flag and returns; the worker ends by itself, mostly at once, but a packet
// it has stored still gets its acknowledging count request with all its
// attempts and pauses. Until then the port is busy (holds_port): whoever
// wants the port waits for port_released.
//
// An import replaces every stored event, also those of a packet that
// monitoring stored just before and whose rows are still on their way; and a
// packet stored just after the import's commit may come both with the
// import's rows and with monitoring's own. So from the import's start
// (hold_rows) monitoring's rows are set aside (Rows::held); once the import
// has ended (release_rows) and no burst of monitoring is under way (else
// Rows::held_until_burst_end), the table is to be filled afresh from the
// store (refill_table), and monitoring's rows then count only above the last
// id shown (rows_shown_up_to).
//
// A receiver that throws leaves the controller's state as it would be had it
// returned: a failure's receiver that did not get as far as stopping
// monitoring, a burst's end that did not get as far as the refill.
#include "app/job_thread.h"
#include "core/events_codes.h"
#include "core/models.h"
#include "workers/device_worker.h"
#include "workers/unacknowledged_packets.h"

#include <QObject>
#include <QString>

#include <memory>

class MonitoringController : public QObject {
    Q_OBJECT
public:
    enum class State { idle, running, stopping };
    // Monitoring's rows beside an import (see the top of the file).
    enum class Rows { passed_on, held, held_until_burst_end };

    MonitoringController(std::shared_ptr<const CodesDictionary> codes,
                         std::shared_ptr<UnacknowledgedPackets> unacknowledged, QObject* parent = nullptr);

    void set_worker_timing(const WorkerTiming& timing) { worker_timing = timing; }
    // The store the worker writes to: the path of the session the caller
    // opened (Session::path()). Set before the first start.
    void set_store_path(const QString& path) { store_path = path; }

    // Starts a worker on `port` (a chosen port, not held by an earlier worker).
    void start(const QString& port);
    // Stops the worker without waiting for it.
    void stop();
    // Blocks until the stopped worker's thread has ended (for a close).
    void wait();

    State state() const { return state_; }
    // From a start to the next stop; a stopped worker may still hold the port.
    bool is_running() const { return state_ == State::running; }

    // A started worker not yet released: a stopped worker still finishing
    // its exchange with the unit, or its last signals still on their way.
    bool holds_port() const { return monitoring_thread.is_on_line(); }
    // The worker holding the port has ended; only its release is on its way.
    bool releases_port_soon() const { return monitoring_thread.has_ended(); }

public slots:
    void hold_rows();
    void release_rows();
    // The table shows the stored events up to `id` (0: none).
    void rows_shown_up_to(qint64 id);

signals:
    // The worker and its thread are gone: the port is free.
    void port_released();
    // A burst's rows, to be shown at the top, between its bounds (the
    // worker's own bounds, passed on).
    void burst_started();
    void new_table_row(const Event& event);
    void burst_ended();
    // Show (true) or close (false) the waiting dialog of a large burst.
    void waiting_dialog(bool show);
    // The worker's: the table may be sorted while monitoring (true) or not.
    void set_sorting_enable(bool is_enabled);
    void stored_events_changed();
    void event_codes_changed();
    // The running worker stopped on a failure; monitoring is to be stopped
    // and the message shown.
    void failed(const QString& message);
    // Fill the table afresh from the store and report the last id shown.
    void refill_table();
    void data_rec_trans(int trans, int rec);
    void tx_rx(const QString& text);

private:
    // Receivers of the worker.
    void take_waiting_dialog(bool show);
    void take_row(const Event& event);
    void take_sorting(bool is_enabled);
    void take_failure(const QString& message);
    void take_burst_start();
    void take_burst_end();
    // True when the signal being handled comes from the running worker.
    bool is_from_running_monitoring() const;
    void refill();
    void take_release();

    const std::shared_ptr<const CodesDictionary> codes;
    const std::shared_ptr<UnacknowledgedPackets> unacknowledged_packets;
    WorkerTiming worker_timing;
    QString store_path;

    State state_ = State::idle;
    JobThread monitoring_thread;
    // Rows beside an import (see the top of the file).
    Rows rows_ = Rows::passed_on;
    // Between the worker's burst_started and burst_ended; a burst ends also
    // when the worker fails or stops.
    bool burst_under_way = false;
    qint64 monitoring_rows_shown_up_to_id = 0;
};
