// The About dialog's entry. On Windows it is "О программе" in the window's
// system menu (added at construction, recognised in nativeEvent); where no
// Windows system menu exists, F1 and the window's context menu open it.
#include "ui/main_window.h"

#include "ui/dialogs/about_program_dialog.h"
#include "ui/system_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>

#include <exception>

void MainWindow::setup_about()
{
#ifndef Q_OS_WIN
    auto about = new QAction(QStringLiteral("О программе"), this);
    about->setObjectName(QStringLiteral("action_about"));
    about->setShortcut(QKeySequence(Qt::Key_F1));
    about->setShortcutContext(Qt::WindowShortcut);
    connect(about, &QAction::triggered, this, &MainWindow::show_about_program_dialog);
    addAction(about);
    // A right click where no widget has a menu of its own (the toolbar row,
    // the table, the status bar) offers the window's actions.
    setContextMenuPolicy(Qt::ActionsContextMenu);
#endif
}

void MainWindow::show_about_program_dialog()
{
    // A fresh dialog each time, discarded once closed.
    AboutProgramDialog dialog;
    dialog.exec();
}

bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const bool handled = QMainWindow::nativeEvent(eventType, message, result);
    // Called from the window procedure, where no handler of Qt's event
    // delivery stands between a failure and the system. A failure is handed
    // on to the application's event delivery, which takes it to the
    // critical-error handler as it takes a failure of any slot.
    try {
        if (is_about_entry_chosen(eventType, message, custom_menu_id))
            show_about_program_dialog();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [failure] { std::rethrow_exception(failure); },
                Qt::QueuedConnection);
        } catch (...) {
            // Not even that could be queued (no memory): nothing may leave here.
        }
    }
    // Never reported as handled here: the system's own handling still sees it.
    return handled;
}
