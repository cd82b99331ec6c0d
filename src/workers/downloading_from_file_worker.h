#pragma once
// The import of an export file, in a thread of its own while the window waits
// in a modal dialog.
#include "core/models.h"
#include "store/session.h"
#include "workers/worker.h"

#include <QString>

class DownloadingFromFileWorker : public Worker {
    Q_OBJECT
public:
    // `store_path`: the store the events go to, the path of the session its
    // owner opened (Session::path()).
    explicit DownloadingFromFileWorker(const QString& filename, const QString& store_path,
                                       QObject* parent = nullptr);

    // The export file to import.
    const QString filename;
    const QString store_path;

public slots:
    // Replaces the stored events with the file's in one transaction of its
    // own connection (read_data_from_file), then emits the number of stored
    // events, every stored event in storage order and the file name; on a
    // failure emits downloading_error instead and the store keeps its earlier
    // events. Writes the INFO records (the earlier events deleted, at the
    // commit; the file loaded) or the WARNING record.
    //
    // The rows reach the user-interface thread a batch at a time and are
    // emitted there (RowDelivery): a receiver in that thread gets each row as
    // one new_table_row call, in storage order, after total_events_count and
    // before exit_thread_after_finish, as with queued signals.
    //
    // Cancelling (is_canceled, checked between lines and between rows) ends
    // the run without any further signal: before the commit nothing is
    // stored; after it the store holds the file's events and the remaining
    // rows are not emitted. The run waits for the user-interface thread to
    // take each batch, so whoever waits for this thread to end must set
    // is_canceled first.
    void run() override;

signals:
    void new_table_row(const Event& event);
    void total_events_count(int count);
    void exit_thread_after_finish(const QString& filename);
    void downloading_error(bool error);
};
