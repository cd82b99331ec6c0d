#pragma once
// The import of an export file: a DownloadingFromFileWorker in a thread of
// its own replaces the stored events with the file's. The rows it sends are
// one batch with explicit bounds: batch_started when the import starts (the
// rows shown so far are to go), the file's rows, then finished or failed and
// after their receivers have returned (or one of them has thrown) batch_ended.
#include "app/job_thread.h"
#include "core/models.h"
#include "workers/unacknowledged_packets.h"

#include <QObject>
#include <QString>

#include <memory>

class FileImportController : public QObject {
    Q_OBJECT
public:
    explicit FileImportController(std::shared_ptr<UnacknowledgedPackets> unacknowledged, QObject* parent = nullptr);

    // Imports `filename` into the database file `db_path`. The previous
    // import must have ended.
    void download_from_file(const QString& filename, const QString& db_path);
    JobThread& worker_thread() { return download_from_file_thread; }

signals:
    void batch_started();
    void new_table_row(const Event& event);
    // The store holds the file's events, and every row has been sent.
    void finished(const QString& filename);
    // Nothing of the file is stored; the store keeps its earlier events.
    void failed();
    void batch_ended();

private:
    // Receivers of the worker.
    void stop_downloading_from_file_after_finish(const QString& filename);
    void downloading_from_file_error(bool ignored);

    const std::shared_ptr<UnacknowledgedPackets> unacknowledged_packets;
    JobThread download_from_file_thread;
};
