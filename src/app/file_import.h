#pragma once
// The import of an export file: a DownloadingFromFileWorker in a thread of
// its own replaces the stored events with the file's. The rows it sends are
// one batch with explicit bounds: import_started when the import starts (the
// rows shown so far are to go), the file's rows, then succeeded or failed and,
// after their receivers have returned (or one of them has thrown),
// import_ended. released follows once the worker and its thread are gone.
//
// States: idle → importing (start) → idle (succeeded or failed); stop()
// while importing → stopping → idle (released): a stopped import ends
// without succeeded or failed, and the store keeps what it held.
#include "app/job_thread.h"
#include "core/models.h"
#include "workers/unacknowledged_packets.h"

#include <QObject>
#include <QString>

#include <memory>

class FileImportController : public QObject {
    Q_OBJECT
public:
    enum class State { idle, importing, stopping };

    // Destroying the controller while an import runs stops the worker and
    // waits for its thread (JobThread's destruction).
    explicit FileImportController(std::shared_ptr<UnacknowledgedPackets> unacknowledged, QObject* parent = nullptr);

    // Imports `filename` into the database file `store_path`; true when the
    // import has started. Refused while an import is under way (false,
    // nothing happens): the caller then shows nothing of its own for it.
    bool start(const QString& filename, const QString& store_path);
    // Tells the worker to stop; does not wait. released follows.
    void stop();
    // Blocks until the import's thread has ended (after stop(), for a close).
    void wait();

    State state() const { return state_; }
    bool is_idle() const { return state_ == State::idle; }

signals:
    // The import starts replacing the store: the rows shown so far are to go.
    void import_started();
    void new_table_row(const Event& event);
    // The store holds the file's events, and every row has been sent.
    void succeeded(const QString& filename);
    // Nothing of the file is stored; the store keeps its earlier events.
    void failed();
    // After succeeded or failed: the rows of the import are complete.
    void import_ended();
    // The worker and its thread are gone; a new import may start.
    void released();

private:
    // Receivers of the worker.
    void take_success(const QString& filename);
    void take_failure(bool ignored);
    // Announces `outcome`, then import_ended whatever the outcome's receivers do.
    template <typename Outcome>
    void end_import(Outcome outcome);
    void take_release();

    const std::shared_ptr<UnacknowledgedPackets> unacknowledged_packets;
    State state_ = State::idle;
    JobThread download_from_file_thread;
};
