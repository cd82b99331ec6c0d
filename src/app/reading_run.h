#pragma once
// The reading run: the whole logs of a list of units, read one unit after
// another into the emptied store, each unit by a ReadingMZOWorker in a
// thread of its own. The controller holds the state of the run (addresses,
// cancel flag, results, total time) and of the unit being read (counts,
// progress, elapsed time), and announces through signals what a window, or
// a reader without one, shows. It shows nothing and runs no modal loop.
//
// A run, in the thread that owns the controller:
//   start(port, adresses), then for each address not skipped:
//     unit_started(adress);
//     new_table_row, data_rec_trans, tx_rx, progress_changed, and on every
//       tick_unit_clock unit_time_changed;
//     unit_finished(is_error), then failure_to_show(message) when the unit
//       of a one-address run failed;
//     unit_released() once the receivers of those have returned and the
//       worker and its thread are gone (the port is free);
//   run_finished(): mzo_log_reading_results and total_reading_progress_time
//   are final.
// A receiver may run a modal loop inside unit_started or unit_finished (the
// window shows its dialogs there): the next unit starts only after it has
// returned. Once a failure other than "Нет связи", or a cancel, has set
// is_mzo_reading_canceled, the remaining addresses are skipped.
// A receiver of a unit's end or release that throws ends the run where it
// stands: the worker is told to stop, no further unit starts, the run is no
// longer in progress (without run_finished), and the failure goes on.
//
// The unit's end and its worker's release come in either order; the next
// unit waits for both (Step below). The controller has no clock of its own:
// its owner calls tick_unit_clock and tick_run_clock once a second.
#include "app/job_thread.h"
#include "app/reading_result.h"
#include "core/events_codes.h"
#include "core/models.h"
#include "workers/device_worker.h"
#include "workers/unacknowledged_packets.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class ReadingRunController : public QObject {
    Q_OBJECT
public:
    // Where the run stands. A unit goes unit_reading → unit_ended (its end
    // announced and its receivers returned) → between_units (its worker
    // released too; the next unit, or the run's end, is on its way) →
    // unit_reading of the next unit, or idle.
    enum class Step { idle, unit_reading, unit_ended, between_units };

    // `codes`: the dictionary the workers store descriptions from;
    // `unacknowledged`: shared by every device worker of the program.
    ReadingRunController(std::shared_ptr<const CodesDictionary> codes,
                         std::shared_ptr<UnacknowledgedPackets> unacknowledged, QObject* parent = nullptr);

    // Pauses of the workers; the real values unless a test shortens them.
    void set_worker_timing(const WorkerTiming& timing) { worker_timing = timing; }
    // The store the workers write to: the path of the session the caller
    // opened (Session::path()). Set before the first start.
    void set_store_path(const QString& path) { store_path = path; }

    // Logs the attempt and, when the run may not start (no port chosen,
    // monitoring runs), the refusal; returns the refusal's text for the user.
    std::optional<QString> refusal(const QList<int>& adresses, const QString& port, bool monitoring_running);
    // The store has been emptied: reads the units of `adresses` in the
    // list's order on `port`. Starts the first unit before it returns.
    void start(const QString& port, const QList<int>& adresses);
    // The whole run's cancel: the current unit's worker stops at its next
    // check (the unit ends "Отмена"), and no further unit is started.
    void stop();
    // Blocks until the current unit's thread has ended (after stop(), for a close).
    void wait();
    // From start until run_finished.
    bool is_run_in_progress() const { return step != Step::idle; }
    Step current_step() const { return step; }

    // State of the run and of the current unit, read-only.
    bool is_mzo_reading_canceled() const { return mzo_reading_canceled; }
    const QList<MZOReadingResult>& results() const { return mzo_log_reading_results; }
    qint64 unit_events_count() const { return count_of_log_entries_in_mzo; }
    qint64 unit_received_count() const { return one_reading_rec_packets_count; }
    qint64 unit_elapsed_seconds() const { return reading_progress_dialog_time; }
    qint64 run_seconds() const { return total_reading_progress_time; }
    // The current unit's worker and thread while it is read, else null.
    const WorkerThread* reading_worker_thread() const { return event_log_reading_thread.worker_thread(); }

public slots:
    // The owner's one-second clock: the unit's elapsed time (only between
    // its first packet and a full bar) and the run's total time.
    void tick_unit_clock();
    void tick_run_clock();

    // Receivers of the current unit's worker (connected by the controller).
    void take_unit_status(int adress, const QString& status);
    void take_events_count(int total_events_count);
    void count_received(int trans, int rec);
    void take_progress(bool ignored = false);
    void take_unit_end(bool is_error);
    void take_unit_failure(const QString& error_msg);
    void take_cancel_request(bool ignored = true);
    void take_failure_cause(int adress, const QString& cause);
    void take_line_quality(int adress, const LineQuality& quality);
    void take_line_condition(int adress, const QString& condition);

    // The progress dialog's "Отмена", in this order: the current unit's
    // worker stops at its next check, and no further unit is started.
    void stop_unit();
    void cancel_remaining_units();

signals:
    void unit_started(int adress);
    // The progress bar's value, 0 to 100 (the bar starts without one).
    void progress_changed(int value);
    // The unit's elapsed time and the estimate of the time left.
    void unit_time_changed(qint64 elapsed_seconds, double remaining_seconds);
    // The unit has ended: by success (false), or by a failure or cancel (true).
    void unit_finished(bool is_error);
    // The unit of a one-address run failed: its message is for the user (in
    // a longer run the failure shows in the results).
    void failure_to_show(const QString& message);
    // Every failed unit's message, whatever the run's length, just before
    // its unit_finished (a reader without a window tells a port that could
    // not be opened from the unit's failure by it).
    void reading_failed(const QString& message);
    void unit_released();
    void run_finished();

    // The worker's rows and traffic, passed on.
    void new_table_row(const Event& event);
    void data_rec_trans(int trans, int rec);
    void tx_rx(const QString& text);

private:
    void start_next_unit();
    void start_unit(int adress);
    // The unit's end before its announcement: the worker stops, the bar
    // goes back to 0, the log says how the unit went.
    void end_unit(bool is_error);
    // The unit's end has been announced and its receivers have returned.
    void unit_end_handled();
    // The unit's worker and thread are gone.
    void take_release();
    // Once the unit's end is handled and its worker released, whichever came
    // last: the next unit, from the owner's event loop.
    void go_on_once_ended_and_released();
    void go_on();
    // A receiver has thrown: see the top of the file.
    void abandon_run();

    const std::shared_ptr<const CodesDictionary> codes;
    const std::shared_ptr<UnacknowledgedPackets> unacknowledged_packets;
    WorkerTiming worker_timing;
    QString store_path;

    Step step = Step::idle;

    // The run
    QString port;
    QList<int> adresses;
    int next_adress_index = 0;
    int count_of_adresses = 0;
    // The run's cancel flag: no further unit; stays set after the run.
    bool mzo_reading_canceled = false;
    QList<MZOReadingResult> mzo_log_reading_results;
    qint64 total_reading_progress_time = 0;  // whole seconds

    // The current unit
    qint64 count_of_log_entries_in_mzo = 0;
    qint64 one_reading_rec_packets_count = 0;
    qint64 reading_progress_dialog_time = 0;  // whole seconds: nothing wraps after a day
    int progressbar_value = -1;  // as the bar shows it; -1: no value yet
    QString unit_failure_cause;
    LineQuality unit_line_quality;
    QString unit_line_condition;
    JobThread event_log_reading_thread;
};
