#pragma once
// Ctrl+C and the like during a reading: on Unix SIGINT and SIGTERM, on
// Windows the console's Ctrl+C, Ctrl+Break and close events. While an
// Interruption exists, such a request no longer ends the process at once: it
// is noted and announced in the thread that made the Interruption, so that
// the reading stops as the window's "Отмена" stops it and the program
// cleans up after itself. Only one may exist at a time; its destruction
// restores the system's handling.
//
// A console that is being closed (Windows) ends the process once the handler
// returns: the handler waits (at most a few seconds, the system's own limit)
// until the Interruption has been destroyed, that is until the clean-up that
// precedes its destruction is done.
#include <QObject>

class QSocketNotifier;

class Interruption : public QObject {
    Q_OBJECT
public:
    explicit Interruption(QObject* parent = nullptr);
    ~Interruption() override;

    // A request has come (it may not have been announced yet).
    bool requested() const;

signals:
    // Once, in this object's thread, at the first request.
    void interrupted();

private slots:
    void announce();

private:
    bool announced_ = false;
#ifndef _WIN32
    QSocketNotifier* notifier_ = nullptr;
#endif
};
