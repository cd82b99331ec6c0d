#include "ui/startup.h"

#include "store/crud.h"
#include "ui/application.h"
#include "ui/critical_error.h"
#include "core/events_codes.h"
#include "ui/main_window.h"
#include "ui/qt_translations.h"
#include "ui/window_placement.h"
#include "logs_configs.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Before the handler exists a failure can only be told on the error stream.
void report_early_failure(const QString& what_failed, std::exception_ptr failure)
{
    const QByteArray line = (what_failed + QStringLiteral(": ") + failure_report(failure) + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

int run_program(int& argc, char** argv)
{
    std::optional<Session> store_session;
    try {
        store_session.emplace(get_session());
        create_tables(*store_session);
    } catch (...) {
        report_early_failure(QStringLiteral("Не удалось открыть базу данных %1").arg(DB_FILE_NAME),
                             std::current_exception());
        return EXIT_DATABASE_FAILED;
    }

    // A failed load prints "ошибка" itself; the window's check reports it.
    const StartupDictionaries dictionaries = load_startup_dictionaries();

    try {
        config_logs();
    } catch (...) {
        report_early_failure(QStringLiteral("Не удалось настроить журнал"), std::current_exception());
        return EXIT_LOGGING_FAILED;
    }
    log_info(QStringLiteral("Старт работы программы"));

    Application app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    install_qt_translations();
    return run_main_window(app, *store_session, dictionaries);
}

int run_main_window(Application& app, Session& store_session, const StartupDictionaries& dictionaries)
{
    app.install_critical_error_handler(show_critical_error);

    std::unique_ptr<MainWindow> window;
    try {
        window = std::make_unique<MainWindow>(store_session, dictionaries);
    } catch (...) {
        show_critical_error(failure_report(std::current_exception(), QStringLiteral("Создание главного окна")));
        return EXIT_WINDOW_CONSTRUCTION_FAILED;
    }
    if (!window->messages_files_valid())
        return EXIT_MESSAGE_FILES_INVALID;

    show_within_screen(*window);
    // Closing the window tells its running workers to stop; destroying it,
    // right after the loop returns, waits for their threads (main_window_close.cpp).
    return app.exec();
}
