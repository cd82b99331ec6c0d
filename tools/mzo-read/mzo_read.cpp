#include "mzo_read.h"

#include "app/duration_text.h"
#include "app/line_scan.h"
#include "app/reading_run.h"
#include "console.h"
#include "core/adresses.h"
#include "core/events_codes.h"
#include "core/exceptions.h"
#include "device/client.h"
#include "device/line_traffic.h"
#include "device/ports.h"
#include "exit_status.h"
#include "headless_reading.h"
#include "help_text.h"
#include "interruption.h"
#include "log/logs_configs.h"
#include "read_arguments.h"
#include "run_report.h"
#include "store/crud.h"
#include "store/store_check.h"
#include "store/store_lock.h"
#include "workers/failure_text.h"
#include "workers/file_exchange.h"
#include "workers/reading_worker.h"
#include "workers/workbook_writer.h"

#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <exception>
#include <memory>
#include <optional>

namespace {

const QString PROGRAM = QStringLiteral("mzo-read: ");

QString joined(const QList<int>& numbers)
{
    QStringList texts;
    for (int number : numbers)
        texts << QString::number(number);
    return texts.join(QStringLiteral(", "));
}

int port_failure(Console& console, const QString& port, const QString& reason)
{
    const QString text = QStringLiteral("Порт %1 не открывается: %2").arg(port, reason);
    log_error(text);
    console.error(PROGRAM + text);
    return EXIT_PORT_FAILED;
}

// With --trace, a ring whose every exchange goes to the error stream as the
// traffic window shows it; else none, and nothing is recorded.
std::shared_ptr<LineTraffic> traced_traffic(const ReadArguments& arguments, Console& console)
{
    if (!arguments.trace)
        return nullptr;
    auto traffic = std::make_shared<LineTraffic>(1);
    traffic->set_listener([&console](const LineExchange& exchange) {
        console.trace(exchange_lines(exchange).join(QLatin1Char('\n')));
    });
    return traffic;
}

// The scan job as the window's "Найти" runs it; on a terminal the address
// being asked is redrawn in place.
int scan(const ReadArguments& arguments, const QList<int>& adresses, Console& console)
{
    LineScanController scanner;
    scanner.set_line_traffic(traced_traffic(arguments, console));
    QObject::connect(&scanner, &LineScanController::asking, [&](int adress, int number, int total) {
        console.redraw(QStringLiteral("Опрос адреса %1 (%2 из %3)").arg(adress).arg(number).arg(total));
    });
    LineScanResult result;
    QEventLoop until_finished;
    QObject::connect(&scanner, &LineScanController::scan_finished, [&](const LineScanResult& finished) {
        result = finished;
        until_finished.quit();
    });
    scanner.start(arguments.port, adresses, arguments.timeout);
    until_finished.exec();

    if (!result.port_failure.isEmpty()) {
        // The controller has logged it.
        console.error(PROGRAM +
                      QStringLiteral("Порт %1 не открывается: %2").arg(arguments.port, result.port_failure));
        return EXIT_PORT_FAILED;
    }
    console.line(QStringLiteral("МЗО-И: ") +
                 (result.mzo_adresses.isEmpty() ? QStringLiteral("нет") : joined(result.mzo_adresses)));
    if (!result.other_devices.isEmpty())
        console.line(QStringLiteral("Другие устройства: ") + other_devices_text(result.other_devices));
    console.line(
        QStringLiteral("Опрошено адресов: %1 за %2 с")
            .arg(result.asked)
            .arg(duration_text(std::chrono::milliseconds(result.elapsed_ms), DurationForm::seconds)));
    return result.mzo_adresses.isEmpty() ? EXIT_UNIT_FAILED : EXIT_ALL_READ;
}

// The store of the run, locked, with its tables and without events.
struct RunStore {
    std::optional<QTemporaryDir> own_folder;
    QString path;
    std::unique_ptr<StoreLock> lock;
    std::optional<Session> session;
};

// Returns the failure's text for the user, or nothing when the store is ready.
std::optional<QString> prepare_store(const QString& db, RunStore& store)
{
    if (db.isEmpty()) {
        store.own_folder.emplace(QDir(QDir::tempPath()).filePath(QStringLiteral("mzo-read-XXXXXX")));
        if (!store.own_folder->isValid())
            return QStringLiteral("Не удаётся создать временную папку для базы данных: ") +
                   store.own_folder->errorString();
        store.path = store.own_folder->filePath(DB_FILE_NAME);
    } else {
        store.path = db;
    }
    // Taken before the store is touched: a window or another reader working
    // on this file keeps its events.
    store.lock = std::make_unique<StoreLock>(store.path);
    if (!store.lock->try_lock())
        return store.lock->failure_text();
    try {
        check_store_file(store.path);
        store.session.emplace(get_session(store.path));
        create_tables(*store.session);
        clear_events_db(*store.session);
    } catch (const ForeignTableError& error) {
        return foreign_table_text(error, store.path);
    } catch (...) {
        // The window's text: a busy, full or read-only store gets its advice.
        return failure_text(std::current_exception(), FailureAudience::store_opening, store.path);
    }
    log_info(QStringLiteral("База данных очищена"));
    return std::nullopt;
}

// After Ctrl+C: the output file is not written (an earlier one stays as it
// was), a store of its own is removed, one named by --db keeps what was read.
int end_interrupted(const ReadArguments& arguments, RunStore& store, Console& console)
{
    store.session.reset();
    store.lock.reset();
    QString text = QStringLiteral("чтение прервано, файл %1 не записан").arg(QDir::toNativeSeparators(arguments.out));
    if (store.own_folder) {
        text += store.own_folder->remove()
                    ? QStringLiteral("; временная база данных удалена")
                    : QStringLiteral("; временную базу данных %1 удалить не удалось")
                          .arg(QDir::toNativeSeparators(store.own_folder->path()));
    } else {
        text += QStringLiteral("; прочитанные события остаются в базе данных %1")
                    .arg(QDir::toNativeSeparators(store.path));
    }
    log_warning(text);
    console.error(PROGRAM + text);
    return EXIT_INTERRUPTED;
}

// The window's export of every stored event (a workbook for a name ending
// ".xlsx", rows in their table colours); false when the file could not be written.
bool export_events(const QString& filename, Session& session, const CodesDictionary& colours, Console& console)
{
    log_info(QStringLiteral("Старт экспорта журнала в файл."));
    try {
        if (is_workbook_name(filename))
            write_workbook_file(filename, session, colours);
        else
            write_data_to_file(filename, session);
    } catch (...) {
        const QString text = QStringLiteral("Ошибка при создании файла по адресу %1").arg(filename);
        const QString cause = failure_text(std::current_exception(), FailureAudience::log);
        log_info(text);
        log_error(text + QStringLiteral(". Код ошибки:\n ") + cause);
        console.error(PROGRAM + text + QStringLiteral(": ") + cause);
        return false;
    }
    const QString text = QStringLiteral("Файл по адресу %1 успешно создан").arg(filename);
    log_info(text);
    console.line(text);
    return true;
}

int read(const ReadArguments& arguments, const QList<int>& adresses, Console& console)
{
    std::shared_ptr<const CodesDictionary> codes;
    try {
        codes = std::make_shared<const CodesDictionary>(get_codes_dictionary(arguments.messages_dir));
    } catch (const IncorrectMessageFileException& error) {
        console.error(message_file_failure_text(error.message));
        return EXIT_MESSAGE_FILES;
    } catch (const MessageFileFormatError& error) {
        console.error(message_file_failure_text(QString::fromStdString(error.what())));
        return EXIT_MESSAGE_FILES;
    } catch (const std::exception& error) {
        console.error(QString::fromUtf8(error.what()));
        return EXIT_MESSAGE_FILES;
    }

    ReadingRunController run(codes, std::make_shared<UnacknowledgedPackets>());
    if (const std::optional<QString> refusal = run.refusal(adresses, arguments.port, false))
        return port_failure(console, arguments.port, *refusal);
    // The window's port list test-opens a port the same way before it is chosen.
    if (!port_is_usable(arguments.port))
        return port_failure(console, arguments.port, PORT_CONNECTION_ERROR_MSG);

    // From here on Ctrl+C stops the reading and cleans up; declared before
    // the store, so that the store is gone before the request is answered.
    Interruption interruption;
    // Emptied after the attempt's record, as the window does.
    RunStore store;
    if (const std::optional<QString> failure = prepare_store(arguments.db, store)) {
        log_error(*failure);
        console.error(PROGRAM + *failure);
        return EXIT_FILE_FAILED;
    }

    WorkerTiming timing;
    timing.line_traffic = traced_traffic(arguments, console);
    run.set_worker_timing(timing);
    run.set_store_path(store.session->path());
    HeadlessReading reading(run, console);
    // As the progress dialog's "Отмена": the unit ends "Отмена", no further unit starts.
    QObject::connect(&interruption, &Interruption::interrupted, &run, [&run] {
        log_info(QStringLiteral("Получен запрос на завершение mzo-read: чтение отменяется"));
        run.stop();
    });
    if (!interruption.requested())
        reading.read(arguments.port, adresses);
    if (interruption.requested())
        return end_interrupted(arguments, store, console);

    console.line(QString());
    console.line(results_table_text(run.results()));
    console.line(QStringLiteral("Итого записей: %1").arg(count_events(*store.session)));
    console.line(QStringLiteral("Общее время чтения: ") + duration_text(std::chrono::seconds(run.run_seconds())));
    const bool exported = export_events(arguments.out, *store.session, *codes, console);
    if (!exported && store.own_folder) {
        // Nothing read is lost: the store of its own stays where it is.
        store.own_folder->setAutoRemove(false);
        console.error(PROGRAM + QStringLiteral("события остаются в базе данных %1")
                                    .arg(QDir::toNativeSeparators(store.path)));
    }

    // A port that failed stopped the run: its cause comes first, before a
    // file that could not be written and before the units' statuses. The
    // status is the one of a port that cannot be opened, so a script may
    // take it for "nothing read": the file is named as holding a part.
    if (reading.port_failed()) {
        if (exported) {
            const QString text = QStringLiteral("порт %1 отказал во время чтения: файл %2 содержит только события, "
                                                "прочитанные до отказа")
                                     .arg(arguments.port, QDir::toNativeSeparators(arguments.out));
            log_warning(text);
            console.error(PROGRAM + text);
        }
        return EXIT_PORT_FAILED;
    }
    if (!exported)
        return EXIT_FILE_FAILED;
    bool all_read = run.results().size() == adresses.size();
    for (const MZOReadingResult& result : run.results())
        all_read = all_read && result.status == READING_STATUS_SUCCESS;
    return all_read ? EXIT_ALL_READ : EXIT_UNIT_FAILED;
}

}  // namespace

int run_mzo_read(const QStringList& list, Console& console)
{
    ReadArguments arguments;
    try {
        arguments = parse_read_arguments(list);
    } catch (const ArgumentError& error) {
        console.error(PROGRAM + error.message + QStringLiteral(". Справка: mzo-read --help"));
        return EXIT_BAD_ARGUMENTS;
    }
    if (arguments.help) {
        console.line(help_text(russian_locale()).trimmed());
        return EXIT_ALL_READ;
    }

    try {
        // The records go to the file only: the console shows the progress.
        config_logs(LogEcho::none);
    } catch (...) {
        console.error(PROGRAM + QStringLiteral("Не удалось настроить журнал: ") +
                      failure_text(std::current_exception(), FailureAudience::log));
        return EXIT_FILE_FAILED;
    }
    log_info(QStringLiteral("Старт работы программы mzo-read"));

    // The address dialog's reading and refusals.
    const AdressesChoice choice = choose_adresses(arguments.units);
    if (choice.refusal) {
        log_warning(choice.refusal->log_text);
        console.error(PROGRAM + QStringLiteral("аргумент --units: ") + choice.refusal->message);
        return EXIT_BAD_ARGUMENTS;
    }
    return arguments.scan ? scan(arguments, choice.adresses, console) : read(arguments, choice.adresses, console);
}
