/*
 * Runs one line scan at a time and turns the worker's signals into a single result. Starting
 * clears the result and hands a connected worker to its thread; the receivers then fill the result
 * in piece by piece as signals arrive. The end of the run or a port failure only asks the thread
 * to quit. The result is announced later, when the thread holder reports its release, and that
 * step also makes the controller idle again. The text helpers word the lists of addresses for the
 * log and for callers.
 */
#include "app/line_scan.h"

#include "app/duration_text.h"
#include "app/start_refusal.h"
#include "device/commands.h"
#include "log/logs_configs.h"

#include <QStringList>

#include <memory>

namespace {

QString numbers_text(const QList<int>& numbers)
{
    QStringList texts;
    for (int number : numbers)
        texts << QString::number(number);
    return texts.join(QStringLiteral(", "));
}

QString or_none(const QString& text)
{
    // An empty list joins to an empty string, which would leave a gap in the closing log line.
    return text.isEmpty() ? QStringLiteral("нет") : text;
}

}  // namespace

QString other_devices_text(const QList<ScanAnswer>& answers)
{
    QStringList texts;
    for (const ScanAnswer& answer : answers) {
        // Zero marks a device that gave its type; any other value means the type was refused, and
        // unit_type then holds nothing to print.
        if (answer.exception == 0) {
            texts << QStringLiteral("%1 (тип %2)").arg(answer.adress).arg(answer.unit_type);
            continue;
        }
        const QString meaning = modbus_exception_meaning(answer.exception);
        // A code without a known meaning is shown by its number alone, so no dangling colon is
        // left.
        texts << (meaning.isEmpty() ? QStringLiteral("%1 (исключение %2)").arg(answer.adress).arg(answer.exception)
                                    : QStringLiteral("%1 (исключение %2: %3)")
                                          .arg(answer.adress)
                                          .arg(answer.exception)
                                          .arg(meaning));
    }
    return texts.join(QStringLiteral(", "));
}

QString faulty_adresses_text(const QList<ScanFault>& faults)
{
    QStringList texts;
    for (const ScanFault& fault : faults)
        texts << QStringLiteral("%1 %2: %3").arg(fault.adress).arg(ANSWERS_WITH_ERRORS, fault.cause);
    return texts.join(QStringLiteral("; "));
}

LineScanController::LineScanController(QObject* parent) : QObject(parent), scan_thread(this)
{
    connect(&scan_thread, &JobThread::released, this, &LineScanController::end_scan);
}

std::optional<QString> LineScanController::refusal(const QString& port, bool monitoring_running)
{
    log_info(QStringLiteral("Попытка поиска МЗО-И на линии"));
    // Checked before monitoring: with no port chosen while monitoring runs, the port's text is the
    // one returned.
    if (std::optional<QString> no_port =
            no_port_refusal(port, QStringLiteral("Не выбран порт при старте поиска МЗО-И")))
        return no_port;
    if (monitoring_running) {
        log_warning(QStringLiteral("Поиск МЗО-И во время мониторинга. Сначала необходимо остановить мониторинг"));
        return STOP_MONITORING_FIRST_MSG;
    }
    return std::nullopt;
}

void LineScanController::start(const QString& port, const QList<int>& adresses, std::chrono::milliseconds timeout)
{
    // A scan that is still stopping blocks a new one too. Replacing its job would drop it without
    // `released`, and its scan_finished would never come.
    if (state_ != State::idle)
        return;
    log_info(QStringLiteral("Поиск МЗО-И на линии. Порт: %1. Адреса: %2. Ожидание ответа: %3 мс")
                 .arg(port, numbers_text(adresses))
                 .arg(timeout.count()));
    // The previous scan's result stays here after its end, and the receivers append to its lists,
    // so it must be replaced whole.
    result_ = LineScanResult{};
    result_.port = port;
    result_.total = int(adresses.size());
    state_ = State::running;

    auto worker = std::make_unique<LineScanWorker>(port, adresses, timeout, line_traffic);
    using W = LineScanWorker;
    using C = LineScanController;
    // All connections are made before the worker is handed over, since its thread starts at once
    // and an early signal would be lost.
    connect(worker.get(), &W::asking, this, &C::take_asking);
    connect(worker.get(), &W::answered, this, &C::take_answer);
    connect(worker.get(), &W::refused, this, &C::take_refusal);
    connect(worker.get(), &W::answered_badly, this, &C::take_bad_answer);
    connect(worker.get(), &W::line_condition, this, &C::take_line_condition);
    connect(worker.get(), &W::data_rec_trans, this, &C::data_rec_trans);
    connect(worker.get(), &W::tx_rx, this, &C::tx_rx);
    connect(worker.get(), &W::scan_ended, this, &C::take_scan_end);
    connect(worker.get(), &W::port_failed, this, &C::take_port_failure);
    scan_thread.start(std::move(worker));
}

void LineScanController::stop()
{
    // A repeated stop is neither logged nor passed on.
    if (state_ != State::running)
        return;
    state_ = State::stopping;
    log_info(QStringLiteral("Поиск МЗО-И прерван пользователем"));
    scan_thread.stop();
}

void LineScanController::wait()
{
    // The release is queued, so the state is not yet idle when this returns; end_scan follows from
    // the owner's event loop.
    scan_thread.wait();
}

void LineScanController::take_asking(int adress, int number, int total)
{
    // Holds the latest request's number, so a scan cut short after the third of ten addresses
    // reports 3 из 10.
    result_.asked = number;
    emit asking(adress, number, total);
}

void LineScanController::take_answer(int adress, int unit_type)
{
    if (unit_type == MZO_UNIT_TYPE)
        result_.mzo_adresses << adress;
    else
        result_.other_devices << ScanAnswer{adress, unit_type};
}

void LineScanController::take_refusal(int adress, int exception_code)
{
    // The type is left at 0; the non-zero exception is what makes other_devices_text print a
    // refusal.
    result_.other_devices << ScanAnswer{adress, 0, exception_code};
}

void LineScanController::take_bad_answer(int adress, const QString& cause)
{
    result_.faulty << ScanFault{adress, cause};
    log_warning(QStringLiteral("Поиск МЗО-И: адрес %1 %2: %3").arg(adress).arg(ANSWERS_WITH_ERRORS, cause));
}

void LineScanController::take_line_condition(const QString& condition)
{
    result_.line_condition = condition;
    log_warning(QStringLiteral("Поиск МЗО-И: ни один адрес не ответил верно, на линии: %1").arg(condition));
}

void LineScanController::take_scan_end(qint64 elapsed_ms, bool canceled)
{
    result_.elapsed_ms = elapsed_ms;
    result_.canceled = canceled;
    // Nothing is announced yet, as the thread has still to end.
    scan_thread.quit();
}

void LineScanController::take_port_failure(const QString& reason)
{
    result_.port_failure = reason;
    log_error(QStringLiteral("Порт %1 не открывается: %2").arg(result_.port, reason));
    scan_thread.quit();
}

void LineScanController::end_scan()
{
    // Set before the signal, so receivers of scan_finished already find the controller idle.
    state_ = State::idle;
    // A port failure was logged when it arrived, so the closing summary is skipped, but
    // scan_finished is emitted either way.
    if (result_.port_failure.isEmpty())
        log_info(QStringLiteral("Поиск МЗО-И завершён. МЗО-И: %1. Другие устройства: %2. "
                                "Опрошено адресов: %3 из %4 за %5 с")
                     .arg(or_none(numbers_text(result_.mzo_adresses)),
                          or_none(other_devices_text(result_.other_devices)))
                     .arg(result_.asked)
                     .arg(result_.total)
                     .arg(duration_text(std::chrono::milliseconds(result_.elapsed_ms), DurationForm::seconds)));
    emit scan_finished(result_);
}
