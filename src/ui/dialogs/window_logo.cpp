#include "ui/dialogs/window_logo.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>

void set_window_logo(QWidget& window)
{
    const QPixmap logo(WINDOW_LOGO_FILE);
    if (!logo.isNull())
        window.setWindowIcon(QIcon(logo));
}
