/*
 * Wraps event delivery so that an exception leaving a receiver becomes a text report for the
 * installed handler. The report is built in the thread that caught the exception, and only the
 * text travels on to the application object's thread. handling_ is therefore touched by that one
 * thread and needs no lock.
 */
#include "ui/application.h"

#include "ui/critical_error.h"
#include "workers/failure_text.h"

#include <QEvent>
#include <QMetaEnum>
#include <QThread>

namespace {

// Where the failure arose, as far as the event delivery tells.
QString delivery_trace(const char* receiver_class, QEvent::Type type)
{
    // Null for a type without a name in the enum, such as QEvent::User + 1, which is then reported
    // as "1001".
    const char* type_name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    const QString event_name = type_name ? QString::fromLatin1(type_name) : QString::number(static_cast<int>(type));
    return QStringLiteral("Событие %1, получатель %2").arg(event_name, QString::fromLatin1(receiver_class));
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

void Application::install_critical_error_handler(CriticalErrorHandler handler)
{
    handler_ = std::move(handler);
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    if (!handler_)
        return QApplication::notify(receiver, event);

    // Taken before the delivery: the receiver may be gone once it has failed.
    const char* receiver_class = receiver ? receiver->metaObject()->className() : "?";
    const QEvent::Type type = event ? event->type() : QEvent::None;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const QString report = failure_text(std::current_exception(), FailureAudience::report,
                                            delivery_trace(receiver_class, type));
        if (QThread::currentThread() == thread())
            handle_failure(report);
        else  // boxes belong to the user-interface thread
            QMetaObject::invokeMethod(this, [this, report] { handle_failure(report); }, Qt::QueuedConnection);
        return false;
    }
}

void Application::handle_failure(const QString& report)
{
    if (handling_ || !handler_)
        return;
    handling_ = true;
    // Swallowing everything keeps a failing handler from throwing out of notify, and lets
    // handling_ be reset so that later failures are still reported.
    try {
        handler_(report);
    } catch (...) {
    }
    handling_ = false;
}
