#pragma once
// The notice shown between the user's "Отмена" and the end of the unit.
#include "ui/dialogs/downloading_message_dialog.h"

class CancelingMZOReadingDialog : public DownloadingMessageDialog {
    Q_OBJECT
public:
    explicit CancelingMZOReadingDialog(const QString& message);
};
