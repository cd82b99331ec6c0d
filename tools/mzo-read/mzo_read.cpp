#include "mzo_read.h"

#include "app/duration_text.h"
#include "app/line_scan.h"
#include "app/job_center.h"
#include "app/new_events.h"
#include "app/store_opening.h"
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
    if (!result.faulty.isEmpty())
        console.line(faulty_adresses_text(result.faulty));
    if (!result.line_condition.isEmpty())
        console.line(QStringLiteral("Что на линии: ") + result.line_condition);
    console.line(
        QStringLiteral("Опрошено адресов: %1 за %2 с")
            .arg(result.asked)
            .arg(duration_text(std::chrono::milliseconds(result.elapsed_ms), DurationForm::seconds)));
    return result.mzo_adresses.isEmpty() ? EXIT_UNIT_FAILED : EXIT_ALL_READ;
}

// The store of the run, locked, with its tables: a file of its own in a
// temporary folder unless --db names one.
struct RunStore {
    std::optional<QTemporaryDir> own_folder;
    OpenedStore opened;
    QString path() const { return opened.path; }
};

// Returns the failure's text for the user, or nothing when the store is ready.
std::optional<QString> prepare_store(const QString& db, RunStore& store)
{
    QString path = db;
    if (db.isEmpty()) {
        store.own_folder.emplace(QDir(QDir::tempPath()).filePath(QStringLiteral("mzo-read-XXXXXX")));
        if (!store.own_folder->isValid())
            return QStringLiteral("Не удаётся создать временную папку для базы данных: ") +
                   store.own_folder->errorString();
        path = store.own_folder->filePath(DB_FILE_NAME);
    }
    // The window's way: a window or another reader working on this file
    // keeps its events.
    if (const std::optional<StoreOpeningFailure> failure = open_store(path, store.opened))
        return failure->text;
    // Emptied here too, so that a store that cannot be written is told as
    // one that cannot be opened, before any request goes out; the run
    // empties it again, as every reading run does.
    try {
        clear_events_db(*store.opened.session);
    } catch (...) {
        return failure_text(std::current_exception(), FailureAudience::store_opening, path);
    }
    return std::nullopt;
}

// After Ctrl+C: the output file is not written (an earlier one stays as it
// was), a store of its own is removed, one named by --db keeps what was read.
int end_interrupted(const ReadArguments& arguments, RunStore& store, Console& console)
{
    store.opened.session.reset();
    store.opened.lock.reset();
    QString text = QStringLiteral("чтение прервано, файл %1 не записан").arg(QDir::toNativeSeparators(arguments.out));
    if (store.own_folder) {
        text += store.own_folder->remove()
                    ? QStringLiteral("; временная база данных удалена")
                    : QStringLiteral("; временную базу данных %1 удалить не удалось")
                          .arg(QDir::toNativeSeparators(store.own_folder->path()));
    } else {
        text += QStringLiteral("; прочитанные события остаются в базе данных %1")
                    .arg(QDir::toNativeSeparators(store.path()));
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
    } catch (const MessageFileFormatError&) {
        console.error(message_file_failure_text(failure_text(std::current_exception(), FailureAudience::log)));
        return EXIT_MESSAGE_FILES;
    } catch (const std::exception&) {
        console.error(failure_text(std::current_exception(), FailureAudience::log));
        return EXIT_MESSAGE_FILES;
    }

    // The window's port list test-opens a port the same way before it is chosen.
    if (!port_is_usable(arguments.port))
        return port_failure(console, arguments.port, PORT_CONNECTION_ERROR_MSG);

    // From here on Ctrl+C stops the reading and cleans up; declared before
    // the store, so that the store is gone before the request is answered.
    Interruption interruption;
    RunStore store;
    if (const std::optional<QString> failure = prepare_store(arguments.db, store)) {
        log_error(*failure);
        console.error(PROGRAM + *failure);
        return EXIT_FILE_FAILED;
    }
    // The window's jobs, without a window.
    JobCenter jobs(*store.opened.session, codes);
    jobs.set_port(arguments.port);
    WorkerTiming timing;
    timing.line_traffic = traced_traffic(arguments, console);
    jobs.set_worker_timing(timing);
    jobs.set_reading_source(ARCHIVE_SOURCE_MZO_READ);
    jobs.archive().set_enabled(!arguments.no_archive);
    // Nothing read is lost for a folder that cannot be written: the output
    // file is written all the same.
    QString archived;
    QObject::connect(&jobs.archive(), &ReadingArchive::entry_written, &jobs,
                     [&archived](const QString& events_file) { archived = events_file; });
    QObject::connect(&jobs.archive(), &ReadingArchive::failed, &jobs,
                     [&console](const QString& message) { console.error(PROGRAM + message); });

    ReadingRunController& run = jobs.reading_run();
    HeadlessReading reading(jobs, console);
    // As the progress dialog's "Отмена": the unit ends "Отмена", no further unit starts.
    QObject::connect(&interruption, &Interruption::interrupted, &run, [&run] {
        log_info(QStringLiteral("Получен запрос на завершение mzo-read: чтение отменяется"));
        run.stop();
    });
    if (!interruption.requested()) {
        const JobStart start = reading.read(adresses);
        if (!start.started && start.store_failed) {
            console.error(PROGRAM + start.refusal);
            return EXIT_FILE_FAILED;
        }
        if (!start.started)
            return port_failure(console, arguments.port, start.refusal);
    }
    // The entry is written from the store, which an interrupted run removes.
    jobs.archive().wait();
    if (interruption.requested())
        return end_interrupted(arguments, store, console);

    console.line(QString());
    console.line(results_table_text(run.results()));
    console.line(line_quality_lines(run.results()));
    console.line(QStringLiteral("Итого записей: %1").arg(count_events(jobs.store())));
    console.line(QStringLiteral("Общее время чтения: ") + duration_text(std::chrono::seconds(run.run_seconds())));
    // What is new since each unit's previous reading in the archive.
    if (!archived.isEmpty()) {
        try {
            for (const UnitNewEvents& unit : new_events_of_entry(jobs.store(), archived))
                console.line(QStringLiteral("Адрес %1 — %2").arg(unit.adress).arg(new_events_text(unit.found)));
        } catch (...) {
            log_error(QStringLiteral("Новые события не определены. Код ошибки:\n ") +
                      failure_text(std::current_exception(), FailureAudience::log));
        }
    }
    const bool exported = export_events(arguments.out, jobs.store(), *codes, console);
    if (!exported && store.own_folder) {
        // Nothing read is lost: the store of its own stays where it is.
        store.own_folder->setAutoRemove(false);
        console.error(PROGRAM + QStringLiteral("события остаются в базе данных %1")
                                    .arg(QDir::toNativeSeparators(store.path())));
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
