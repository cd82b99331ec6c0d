#include "ui/critical_error.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>

void show_critical_error(const QString& report)
{
    try {
        QMessageBox::critical(nullptr, CRITICAL_ERROR_TITLE, CRITICAL_ERROR_TEXT + report);
    } catch (...) {
        // The box itself failed; quitting is still the right end.
    }
    // Told as an event first, as Qt tells a quit of its own: whoever runs a
    // nested loop sees it go by and ends that loop for good.
    try {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    } catch (...) {
    }
    QCoreApplication::quit();
}
