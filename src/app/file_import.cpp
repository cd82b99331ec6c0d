#include "app/file_import.h"

#include "log/logs_configs.h"
#include "workers/downloading_from_file_worker.h"

FileImportController::FileImportController(std::shared_ptr<UnacknowledgedPackets> unacknowledged, QObject* parent)
    : QObject(parent), unacknowledged_packets(std::move(unacknowledged)), download_from_file_thread(this)
{
}

void FileImportController::download_from_file(const QString& filename, const QString& db_path)
{
    log_info(QStringLiteral("Старт загрузки журнала из файла"));
    // The earlier events are not deleted here: the worker deletes them inside
    // the import's transaction, so a failed import leaves the store as it was.
    emit batch_started();

    auto worker = std::make_unique<DownloadingFromFileWorker>(filename, db_path);
    using W = DownloadingFromFileWorker;
    using F = FileImportController;
    connect(worker.get(), &W::new_table_row, this, &F::new_table_row);
    connect(worker.get(), &W::exit_thread_after_finish, this, &F::stop_downloading_from_file_after_finish);
    connect(worker.get(), &W::downloading_error, this, &F::downloading_from_file_error);
    download_from_file_thread.start(std::move(worker));
}

void FileImportController::stop_downloading_from_file_after_finish(const QString& filename)
{
    // The store holds the file's events now.
    unacknowledged_packets->forget_all();
    download_from_file_thread.quit();
    try {
        emit finished(filename);
    } catch (...) {
        emit batch_ended();
        throw;
    }
    emit batch_ended();
}

void FileImportController::downloading_from_file_error(bool)
{
    download_from_file_thread.quit();
    try {
        emit failed();
    } catch (...) {
        emit batch_ended();
        throw;
    }
    emit batch_ended();
}
