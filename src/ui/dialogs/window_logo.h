#pragma once
// The program's window icon, shared by every window and dialog.
#include <QString>

class QWidget;

inline const QString WINDOW_LOGO_FILE = QStringLiteral("logo/varden-logo.png");

// Sets the icon from WINDOW_LOGO_FILE (relative to the working directory)
// only when the picture loads: an icon made from a missing file would still
// count as an icon. Without the file the window simply has none.
void set_window_logo(QWidget& window);
