/*
 * Keeps one notice for each kind of wait. The line notice is shown without blocking its caller,
 * while the burst and import notices hold theirs in exec(), so the calls that close them come from
 * events handled inside that loop.
 */
#include "ui/waiting_dialogs.h"

#include "ui/dialogs/downloading_message_dialog.h"

namespace {

const QString MONITORING_DIALOG_TEXT = QStringLiteral("Подождите, идет чтение новых событий");
const QString PORT_WAIT_DIALOG_TEXT = QStringLiteral("Подождите, мониторинг завершает обмен с МЗО-И");
const QString IMPORT_DIALOG_TEXT = QStringLiteral("Подождите, идет загрузка данных из файла");

}  // namespace

WaitingDialogs::WaitingDialogs(QObject* parent) : QObject(parent) {}

// Defined here because unique_ptr needs the complete dialog type to delete it.
WaitingDialogs::~WaitingDialogs() = default;

void WaitingDialogs::show_line_wait()
{
    line_wait_dialog = std::make_unique<DownloadingMessageDialog>(PORT_WAIT_DIALOG_TEXT);
    line_wait_dialog->setWindowModality(Qt::ApplicationModal);
    line_wait_dialog->show();
}

void WaitingDialogs::end_line_wait()
{
    if (line_wait_dialog)
        line_wait_dialog->close();
    line_wait_dialog.reset();
}

void WaitingDialogs::show_monitoring_burst(bool shown)
{
    if (!shown) {
        if (monitoring_dialog)
            monitoring_dialog->close();
        return;
    }
    // A repeated announcement must not start a second loop inside the first.
    if (monitoring_dialog)
        return;
    DownloadingMessageDialog dialog(MONITORING_DIALOG_TEXT);
    // The dialog lives in this stack frame; the QPointer turns null when it is destroyed.
    monitoring_dialog = &dialog;
    dialog.exec();
}

// Nothing may follow the loop in the caller: it also ends when the window is
// destroyed meanwhile (which stops the import).
void WaitingDialogs::run_import_wait()
{
    import_dialog = std::make_unique<DownloadingMessageDialog>(IMPORT_DIALOG_TEXT);
    import_dialog->exec();
}

void WaitingDialogs::end_import_wait()
{
    // Closed but not reset, since exec() is still running on this object further up the stack.
    if (import_dialog)
        import_dialog->close();
}

void WaitingDialogs::close_all()
{
    end_line_wait();
    if (monitoring_dialog)
        monitoring_dialog->close();
    end_import_wait();
}
