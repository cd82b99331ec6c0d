#include "app/file_import.h"

#include "log/logs_configs.h"
#include "workers/downloading_from_file_worker.h"

FileImportController::FileImportController(std::shared_ptr<UnacknowledgedPackets> unacknowledged, QObject* parent)
    : QObject(parent), unacknowledged_packets(std::move(unacknowledged)), download_from_file_thread(this)
{
    connect(&download_from_file_thread, &JobThread::released, this, &FileImportController::take_release);
}

bool FileImportController::start(const QString& filename, const QString& store_path)
{
    if (state_ != State::idle) {
        log_warning(QStringLiteral("Загрузка из файла %1 не начата: идет загрузка другого файла").arg(filename));
        return false;
    }
    log_info(QStringLiteral("Старт загрузки журнала из файла"));
    state_ = State::importing;
    // The earlier events are not deleted here: the worker deletes them inside
    // the import's transaction, so a failed import leaves the store as it was.
    emit import_started();

    auto worker = std::make_unique<DownloadingFromFileWorker>(filename, store_path);
    using W = DownloadingFromFileWorker;
    using F = FileImportController;
    connect(worker.get(), &W::new_table_row, this, &F::new_table_row);
    connect(worker.get(), &W::exit_thread_after_finish, this, &F::take_success);
    connect(worker.get(), &W::downloading_error, this, &F::take_failure);
    download_from_file_thread.start(std::move(worker));
    return true;
}

void FileImportController::stop()
{
    // Also a worker whose outcome has come: its thread may still be ending.
    download_from_file_thread.stop();
    if (state_ == State::importing)
        state_ = State::stopping;
}

void FileImportController::wait()
{
    download_from_file_thread.wait();
}

void FileImportController::take_success(const QString& filename)
{
    // The store holds the file's events now.
    unacknowledged_packets->forget_all();
    end_import([&] { emit succeeded(filename); });
}

void FileImportController::take_failure(bool)
{
    end_import([&] { emit failed(); });
}

template <typename Outcome>
void FileImportController::end_import(Outcome outcome)
{
    // The import is over; its worker's thread ends by itself, and a new
    // import may start meanwhile (JobThread drops the old one).
    state_ = State::idle;
    download_from_file_thread.quit();
    try {
        outcome();
    } catch (...) {
        emit import_ended();
        throw;
    }
    emit import_ended();
}

void FileImportController::take_release()
{
    state_ = State::idle;
    emit released();
}
