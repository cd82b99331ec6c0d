#include "support/modal_helpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>

void when_modal_appears(std::function<void(QWidget*)> handle, int timeout_ms)
{
    // Owned by the application object, so that a timer still waiting when
    // the test ends goes with it.
    auto timer = new QTimer(QCoreApplication::instance());
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, handle, timeout_ms] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal || clock->elapsed() > timeout_ms) {
            timer->stop();
            timer->deleteLater();
            if (modal)
                handle(modal);
        }
    });
    timer->start();
}
