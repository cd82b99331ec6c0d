/*
 * Shows a window where it stands if it fits wholly within a screen's available area, and otherwise
 * maximizes it.
 */
#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void show_within_screen(QWidget& window)
{
    const QRect wanted(window.geometry().topLeft(),
                       window.size().expandedTo(window.minimumSizeHint()));
    QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = window.screen();
    const QRect available = screen->availableGeometry();
    if (available.contains(wanted)) {
        window.show();
        return;
    }
    // Set before maximizing, so that the window has a size within the screen to be restored to.
    const QRect restored = wanted.intersected(available);
    window.setGeometry(restored.isEmpty() ? available : restored);
    window.showMaximized();
}
