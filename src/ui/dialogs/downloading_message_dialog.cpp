/*
 * Builds a modal waiting notice around one wrapping label and filters its events, so that it stays
 * up until code closes it.
 */
#include "ui/dialogs/downloading_message_dialog.h"

#include "ui/dialogs/dialog_size.h"
#include "ui/dialogs/window_logo.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

DownloadingMessageDialog::DownloadingMessageDialog(const QString& message) : text(message)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Загрузка"));
    set_window_logo(*this);
    // Naming one hint replaces the default set, so the frame asks for a title but no close button.
    setWindowFlags(Qt::WindowTitleHint);

    label_progress = new QLabel(text);
    label_progress->setObjectName(QStringLiteral("label_progress"));
    // A long notice goes on to a second line rather than widening the dialog.
    label_progress->setWordWrap(true);

    auto layout = new QVBoxLayout(this);
    layout->addWidget(label_progress);
    keep_stated_size_or_content(*this, QSize(260, 100));
}

void DownloadingMessageDialog::keyPressEvent(QKeyEvent*)
{
}

void DownloadingMessageDialog::closeEvent(QCloseEvent* event)
{
    // close() called from code is not spontaneous and goes on to QDialog.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
