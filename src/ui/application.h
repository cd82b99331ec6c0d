#pragma once
// The program's application object. Once a critical-error handler is
// installed, every exception that escapes an event delivery (slots of direct
// and queued connections, event handlers, timers) goes to it instead of
// tearing the process down.
#include <QApplication>

#include <functional>

class Application : public QApplication {
    Q_OBJECT
public:
    // Receives the finished failure report, always in the user-interface thread.
    using CriticalErrorHandler = std::function<void(const QString& report)>;

    Application(int& argc, char** argv);

    void install_critical_error_handler(CriticalErrorHandler handler);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void handle_failure(const QString& report);

    CriticalErrorHandler handler_;
    // True while the handler runs: a failure raised inside the handler's own
    // box (a repeating timer, say) is dropped, since the program is ending.
    bool handling_ = false;
};
