#include "ui/startup.h"

#include "store/crud.h"
#include "store/store_check.h"
#include "store/store_lock.h"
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
    // Taken before the store is touched and held until the program ends: a
    // second copy started in this folder must not empty the first one's events.
    StoreLock store_lock;
    if (!store_lock.try_lock())
        return end_early(argc, argv, store_lock.failure_text(),
                         store_lock.error() == QLockFile::LockFailedError ? EXIT_ALREADY_RUNNING
                                                                          : EXIT_DATABASE_FAILED);

    std::optional<Session> store_session;
    try {
        check_store_file();
        store_session.emplace(get_session());
        create_tables(*store_session);
    } catch (const ForeignTableError& error) {
        return end_early(argc, argv, foreign_table_text(error), EXIT_FOREIGN_DATABASE);
    } catch (...) {
        return end_early(argc, argv,
                         failure_text(std::current_exception(), FailureAudience::store_opening, DB_FILE_NAME),
                         EXIT_DATABASE_FAILED);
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
    return run_main_window(app, *store_session, dictionaries);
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
    if (!window->events_cleared())
        return EXIT_DATABASE_FAILED;
    if (!window->messages_files_valid())
        return EXIT_MESSAGE_FILES_INVALID;

    show_within_screen(*window);
    // Closing the window tells its running workers to stop; destroying it,
    // right after the loop returns, waits for their threads (main_window_close.cpp).
    return app.exec();
}
