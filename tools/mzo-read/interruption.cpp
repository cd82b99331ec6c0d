#include "interruption.h"

#include <QMetaObject>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// What a handler of the system may touch: set once, read anywhere.
std::atomic<bool> request_seen{false};

#ifdef _WIN32

// The Interruption that announces a request, reached through a queued call.
std::atomic<Interruption*> current{nullptr};
// Signalled once the Interruption is gone, its clean-up done. Never closed:
// a handler may still wait on it while the process ends.
HANDLE cleaned_up = nullptr;

BOOL WINAPI on_console_event(DWORD type)
{
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    request_seen = true;
    if (Interruption* interruption = current.load())
        QMetaObject::invokeMethod(interruption, "announce", Qt::QueuedConnection);
    // After a close the process ends once this returns: not before the
    // clean-up (the system allows a few seconds).
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && cleaned_up)
        WaitForSingleObject(cleaned_up, 4500);
    return TRUE;
}

#else

// A byte written by the handler wakes the event loop: the one thing a signal
// handler may do towards Qt.
int wake_pair[2] = {-1, -1};
struct sigaction previous_int;
struct sigaction previous_term;

extern "C" void on_signal(int)
{
    request_seen = true;
    const char byte = 1;
    const ssize_t written = ::write(wake_pair[1], &byte, 1);
    (void)written;
}

#endif

}  // namespace

Interruption::Interruption(QObject* parent) : QObject(parent)
{
    request_seen = false;
#ifdef _WIN32
    current = this;
    cleaned_up = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
#else
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, wake_pair) == 0) {
        ::fcntl(wake_pair[1], F_SETFL, O_NONBLOCK);
        notifier_ = new QSocketNotifier(wake_pair[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            const ssize_t read = ::read(wake_pair[0], bytes, sizeof bytes);
            (void)read;
            announce();
        });
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previous_int);
    sigaction(SIGTERM, &action, &previous_term);
#endif
}

Interruption::~Interruption()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(on_console_event, FALSE);
    current = nullptr;
    SetEvent(cleaned_up);
#else
    sigaction(SIGINT, &previous_int, nullptr);
    sigaction(SIGTERM, &previous_term, nullptr);
    delete notifier_;
    for (int& end : wake_pair) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
#endif
}

bool Interruption::requested() const
{
    return request_seen;
}

void Interruption::announce()
{
    if (announced_)
        return;
    announced_ = true;
    emit interrupted();
}
