/*
 * Reuses the downloading message dialog, changing only its window title.
 */
#include "ui/dialogs/canceling_mzo_reading_dialog.h"

CancelingMZOReadingDialog::CancelingMZOReadingDialog(const QString& message)
    : DownloadingMessageDialog(message)
{
    setWindowTitle(QStringLiteral("Отмена чтения"));
}
