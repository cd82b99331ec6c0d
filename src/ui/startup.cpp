#include "ui/startup.h"

#include "app/store_opening.h"
#include "ui/application.h"
#include "ui/critical_error.h"
#include "core/events_codes.h"
#include "ui/main_window.h"
#include "ui/qt_translations.h"
#include "ui/store_writes.h"
#include "ui/window_placement.h"
#include "log/logs_configs.h"
#include "workers/failure_text.h"

#include <QMessageBox>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Whether an application object can show a box here. Windows always has a
// desktop; elsewhere a platform must be named or a display be there, or
// Qt would end the process instead of returning our status.
bool has_display()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

// Before the handler exists a failure is told on the error stream and, since
// a program started from a shortcut has no error stream to read, in a box as
// well where there is a display. Returns `status`.
int end_early(int& argc, char** argv, const QString& text, int status)
{
    const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    if (has_display()) {
        Application app(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Ошибка"), text);
        box.exec();
    }
    return status;
}

}  // namespace

int run_program(int& argc, char** argv)
{
    // The lock is taken before the store is touched and held until the
    // program ends: a second copy started in this folder must not empty the
    // first one's events.
    OpenedStore store;
    if (const std::optional<StoreOpeningFailure> failure = open_store(DB_FILE_NAME, store)) {
        const int status = failure->kind == StoreOpeningFailure::already_open ? EXIT_ALREADY_RUNNING
                           : failure->kind == StoreOpeningFailure::foreign    ? EXIT_FOREIGN_DATABASE
                                                                              : EXIT_DATABASE_FAILED;
        return end_early(argc, argv, failure->text, status);
    }

    // A failed load prints "ошибка" itself; the window's check reports it.
    const StartupDictionaries dictionaries = load_startup_dictionaries();

    try {
        config_logs();
    } catch (...) {
        return end_early(argc, argv,
                         QStringLiteral("Не удалось настроить журнал: ") +
                             failure_text(std::current_exception(), FailureAudience::report),
                         EXIT_LOGGING_FAILED);
    }
    log_info(QStringLiteral("Старт работы программы"));

    Application app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    install_qt_translations();
    return run_main_window(app, *store.session, dictionaries);
}

int run_main_window(Application& app, Session& store_session, const StartupDictionaries& dictionaries)
{
    app.install_critical_error_handler(show_critical_error);

    std::unique_ptr<MainWindow> window;
    try {
        window = std::make_unique<MainWindow>(store_session, dictionaries);
    } catch (...) {
        show_critical_error(failure_text(std::current_exception(), FailureAudience::report,
                                         QStringLiteral("Создание главного окна")));
        return EXIT_WINDOW_CONSTRUCTION_FAILED;
    }
    if (window->start_up() == MainWindow::StartUp::events_not_cleared)
        return EXIT_DATABASE_FAILED;
    if (window->start_up() == MainWindow::StartUp::messages_files_invalid)
        return EXIT_MESSAGE_FILES_INVALID;

    show_within_screen(*window);
    // Closing the window tells its running workers to stop; destroying it,
    // right after the loop returns, waits for their threads (main_window_close.cpp).
    return app.exec();
}
