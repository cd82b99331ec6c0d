// Help and About. F1 opens "Справка", the user guide, in every build, as in
// any Windows program. "О программе" is in the window's system menu on
// Windows (added at construction, recognised in nativeEvent); the window's
// context menu offers both everywhere.
#include "ui/main_window.h"

#include "ui/dialogs/about_program_dialog.h"
#include "ui/dialogs/help_dialog.h"
#include "ui/system_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>

#include <exception>

void MainWindow::setup_about()
{
    auto help = new QAction(QStringLiteral("Справка"), this);
    help->setObjectName(QStringLiteral("action_help"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, &MainWindow::show_help_dialog);
    addAction(help);

    auto about = new QAction(QStringLiteral("О программе"), this);
    about->setObjectName(QStringLiteral("action_about"));
    connect(about, &QAction::triggered, this, &MainWindow::show_about_program_dialog);
    addAction(about);
    // A right click where no widget has a menu of its own (the toolbar row,
    // the table, the status bar) offers the window's actions.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void MainWindow::show_help_dialog()
{
    // One window, kept open beside the main one until the user closes it
    // (it is deleted then); F1 again brings it to the front.
    if (!help_dialog) {
        help_dialog = new HelpDialog(installed_user_guide_path(), this);
        help_dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    help_dialog->show();
    help_dialog->raise();
    help_dialog->activateWindow();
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
