#include "workers/downloading_from_file_worker.h"

#include "core/exceptions.h"
#include "logs_configs.h"
#include "store/crud.h"
#include "store/event_stream.h"
#include "workers/file_exchange.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace {

// The rows emitted between two checks that the user-interface thread keeps
// up. Without the check a slow receiver (one table row per signal) would let
// a million queued rows pile up in memory.
constexpr int ROWS_PER_BATCH = 1000;
constexpr std::chrono::milliseconds CANCEL_POLL{20};

// A mark put in the user-interface thread's event queue behind the rows
// emitted so far: once it is handled, so are they.
class QueueMark {
public:
    static std::shared_ptr<QueueMark> post()
    {
        auto mark = std::make_shared<QueueMark>();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || app->thread() == QThread::currentThread()) {
            mark->handled_ = true;  // no other thread to wait for
            return mark;
        }
        QMetaObject::invokeMethod(
            app, [mark] { mark->set_handled(); }, Qt::QueuedConnection);
        return mark;
    }

    // True once handled; false when `canceled` was set first.
    bool wait(const CancelFlag& canceled)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!handled_) {
            if (canceled)
                return false;
            handled_changed_.wait_for(lock, CANCEL_POLL);
        }
        return true;
    }

private:
    void set_handled()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            handled_ = true;
        }
        handled_changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable handled_changed_;
    bool handled_ = false;
};

// The failure's own text: the program's error kinds carry it in `message`.
QString failure_text(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MZOReadingError& e) {
        return e.message;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("неизвестная ошибка");
    }
}

}  // namespace

DownloadingFromFileWorker::DownloadingFromFileWorker(const QString& filename_param, const QString& db_path_param,
                                                     QObject* parent)
    : Worker(parent), filename(filename_param), db_path(db_path_param)
{
    qRegisterMetaType<Event>("Event");
}

void DownloadingFromFileWorker::run()
{
    const auto log_canceled = [this] {
        log_info(QStringLiteral("Загрузка данных из файла %1 отменена").arg(filename));
    };
    try {
        Session session = get_session(db_path);
        // The monitoring worker's packets and the window's reads hold locks
        // briefly; wait for them as long as it takes, unless cancelled.
        session.wait_while_busy([this] { return !is_canceled; });
        if (!read_data_from_file(filename, session, [this] { return bool(is_canceled); })) {
            log_canceled();
            return;
        }

        emit total_events_count(int(count_events(session)));
        std::shared_ptr<QueueMark> previous_batch;
        int in_batch = 0;
        for_each_event(session, [&](const Event& event) {
            if (is_canceled)
                return false;
            emit new_table_row(event);
            if (++in_batch == ROWS_PER_BATCH) {
                in_batch = 0;
                if (previous_batch && !previous_batch->wait(is_canceled))
                    return false;
                previous_batch = QueueMark::post();
            }
            return true;
        });
        if (is_canceled) {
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
                    failure_text(std::current_exception()));
    }
}
