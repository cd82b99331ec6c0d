/*
 * Runs a SpeedSearchWorker in its own thread and words what it found. Answers gather in result_ as
 * the worker's signals arrive; its end or a port failure only tells the thread to quit. The
 * thread's release then sets the state back to idle, logs the summary and emits search_finished,
 * so a new start is refused until that point.
 */
#include "app/speed_search.h"

#include "device/client.h"
#include "device/commands.h"
#include "log/logs_configs.h"

#include <QStringList>

#include <memory>

QString speed_search_text(const SpeedSearchResult& result)
{
    // A port failure replaces the whole text, even when answers were gathered before it.
    if (!result.port_failure.isEmpty())
        return QStringLiteral("Порт не открывается: %1").arg(result.port_failure);
    const QString ours = serial_settings_text(SerialSettings{});
    QStringList lines;
    for (const SpeedSearchAnswer& answer : result.answers) {
        // The unit type counts only in a reply without an exception; with a nonzero code the
        // device is listed by that code, whatever its type.
        if (answer.exception == 0 && answer.unit_type == MZO_UNIT_TYPE)
            lines << QStringLiteral("МЗО-И %1 отвечает на %2: установите в блоке %3, программа читает только так")
                         .arg(answer.adress)
                         .arg(answer.settings, ours);
        else if (answer.exception == 0)
            lines << QStringLiteral("Устройство %1 (тип %2) отвечает на %3")
                         .arg(answer.adress)
                         .arg(answer.unit_type)
                         .arg(answer.settings);
        else
            lines << QStringLiteral("Устройство %1 (исключение %2) отвечает на %3")
                         .arg(answer.adress)
                         .arg(answer.exception)
                         .arg(answer.settings);
    }
    if (lines.isEmpty())
        lines << QStringLiteral("Ни на одной из скоростей никто не ответил");
    return lines.join(QLatin1Char('\n'));
}

SpeedSearchController::SpeedSearchController(QObject* parent) : QObject(parent), search_thread(this)
{
    connect(&search_thread, &JobThread::released, this, &SpeedSearchController::end_search);
}

void SpeedSearchController::start(const QString& port, const QList<int>& adresses,
                                  const QList<SerialSettings>& settings, std::chrono::milliseconds timeout)
{
    // While a search runs or is stopping, a start is ignored; otherwise it would clear the result
    // still being filled.
    if (state_ != State::idle)
        return;
    log_info(QStringLiteral("Поиск МЗО-И на других скоростях. Порт: %1. Ожидание ответа: %2 мс")
                 .arg(port)
                 .arg(timeout.count()));
    result_ = SpeedSearchResult{};
    state_ = State::running;
    auto worker = std::make_unique<SpeedSearchWorker>(port, adresses, settings, timeout);
    using W = SpeedSearchWorker;
    using C = SpeedSearchController;
    // Connected before the worker is handed over to the thread, so that none of its first signals
    // is missed.
    connect(worker.get(), &W::trying, this, &C::progress);
    connect(worker.get(), &W::answered, this, &C::take_answer);
    connect(worker.get(), &W::search_ended, this, &C::take_end);
    connect(worker.get(), &W::port_failed, this, &C::take_port_failure);
    search_thread.start(std::move(worker));
}

void SpeedSearchController::stop()
{
    if (state_ != State::running)
        return;
    // Not idle yet: the thread has still to end. A second stop() now returns early, and end_search
    // completes the change.
    state_ = State::stopping;
    log_info(QStringLiteral("Поиск МЗО-И на других скоростях прерван пользователем"));
    search_thread.stop();
}

void SpeedSearchController::wait()
{
    search_thread.wait();
}

void SpeedSearchController::take_answer(const QString& settings, int adress, int unit_type, int exception_code)
{
    result_.answers << SpeedSearchAnswer{settings, adress, unit_type, exception_code};
}

void SpeedSearchController::take_end(bool canceled)
{
    result_.canceled = canceled;
    search_thread.quit();
}

void SpeedSearchController::take_port_failure(const QString& reason)
{
    result_.port_failure = reason;
    log_error(QStringLiteral("Поиск на других скоростях: порт не открывается: %1").arg(reason));
    search_thread.quit();
}

void SpeedSearchController::end_search()
{
    // Set before the signal, so that a receiver of search_finished already finds is_idle() true.
    state_ = State::idle;
    // Two answers, one per line for the user, become "first; second" here, which keeps the log
    // entry on one line.
    log_info(QStringLiteral("Поиск МЗО-И на других скоростях завершён. %1")
                 .arg(speed_search_text(result_).replace(QLatin1Char('\n'), QStringLiteral("; "))));
    emit search_finished(result_);
}
