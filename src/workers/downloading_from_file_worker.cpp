#include "workers/downloading_from_file_worker.h"

#include "core/exceptions.h"
#include "log/logs_configs.h"
#include "store/crud.h"
#include "store/event_stream.h"
#include "workers/file_exchange.h"
#include "workers/row_delivery.h"
#include "workers/failure_text.h"

DownloadingFromFileWorker::DownloadingFromFileWorker(const QString& filename_param, const QString& store_path_param,
                                                     QObject* parent)
    : Worker(parent), filename(filename_param), store_path(store_path_param)
{
    qRegisterMetaType<Event>("Event");
}

void DownloadingFromFileWorker::run()
{
    const auto log_canceled = [this] {
        log_info(QStringLiteral("Загрузка данных из файла %1 отменена").arg(filename));
    };
    try {
        // Opened, used and closed in this thread only.
        Session session = get_session(store_path, ConnectionGuard::OneThread);
        // The monitoring worker's packets and the window's reads hold locks
        // briefly; wait for them as long as it takes, unless cancelled.
        session.wait_while_busy([this] { return !is_canceled; });
        if (!read_data_from_file(filename, session, [this] { return bool(is_canceled); })) {
            log_canceled();
            return;
        }
        // The earlier events went with the import's commit, not before.
        log_info(QStringLiteral("База данных очищена"));

        emit total_events_count(int(count_events(session)));
        RowDelivery rows(is_canceled, [this](const Event& event) { emit new_table_row(event); });
        for_each_event(session, [&](const Event& event) { return !is_canceled && rows.add(event); });
        if (!rows.finish() || is_canceled) {
            log_canceled();
            return;
        }

        emit exit_thread_after_finish(filename);
        log_info(QStringLiteral("Данные из файла %1 успешно загружены").arg(filename));
    } catch (...) {
        // A cancel also ends a wait for a lock with a failure.
        if (is_canceled) {
            log_canceled();
            return;
        }
        emit downloading_error(true);
        log_warning(QStringLiteral("Ошибка чтения данных из файла. Код ошибки: \n ") +
                    failure_text(std::current_exception(), FailureAudience::log));
    }
}
