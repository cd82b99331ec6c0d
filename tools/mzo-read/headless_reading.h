#pragma once
// A reading run shown on a console: the controller's signals become a
// progress line per unit, redrawn in place on a terminal, else one line per
// unit at its end, with the jobs' clock. Nothing here waits inside a receiver: the run goes on
// from the controller's own signals.
#include "app/job_center.h"

#include <QObject>
#include <QString>

class Console;

class HeadlessReading : public QObject {
    Q_OBJECT
public:
    HeadlessReading(JobCenter& jobs, Console& console, QObject* parent = nullptr);

    // Runs the whole reading of `adresses` on the jobs' port in an event
    // loop of its own; returns after run_finished, or at once when the run
    // was refused.
    JobStart read(const QList<int>& adresses);
    // A unit failed because the port could not be opened or used.
    bool port_failed() const { return port_failed_; }

private:
    void show_progress();
    void unit_started(int adress);
    void unit_finished(bool is_error);
    void unit_failed(const QString& message);

    JobCenter& jobs_;
    ReadingRunController& run_;
    Console& console_;
    int adress_ = 0;
    QString remaining_;
    QString failure_;
    bool port_failed_ = false;
};
