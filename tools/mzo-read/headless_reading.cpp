/*
 * Turns the signals of a reading run into one console line per unit and wraps the run in a
 * blocking call. The signals update the state of the current unit (address, time left, failure
 * text), and each redraw builds the line from that state and the run's counters. A unit's start
 * resets the state; its end prints the final line and sets the address to 0, meaning no unit is
 * shown.
 */
#include "headless_reading.h"

#include "app/remaining_time.h"
#include "console.h"
#include "core/exceptions.h"
#include "run_report.h"

#include <QEventLoop>

HeadlessReading::HeadlessReading(JobCenter& jobs, Console& console, QObject* parent)
    : QObject(parent), jobs_(jobs), run_(jobs.reading_run()), console_(console)
{
    using R = ReadingRunController;
    connect(&run_, &R::unit_started, this, &HeadlessReading::unit_started);
    connect(&run_, &R::data_rec_trans, this, &HeadlessReading::show_progress);
    connect(&run_, &R::progress_changed, this, &HeadlessReading::show_progress);
    connect(&run_, &R::unit_time_changed, this, [this](qint64, double remaining_seconds) {
        remaining_ = remaining_time_text(remaining_seconds);
        show_progress();
    });
    connect(&run_, &R::reading_failed, this, &HeadlessReading::unit_failed);
    connect(&run_, &R::unit_finished, this, &HeadlessReading::unit_finished);
}

JobStart HeadlessReading::read(const QList<int>& adresses)
{
    QEventLoop loop;
    connect(&run_, &ReadingRunController::run_finished, &loop, &QEventLoop::quit);
    const JobStart start = jobs_.start_reading(adresses);
    // A run that ended inside start_reading has already emitted run_finished, and a quit before
    // exec() is lost, so the loop would then never end. A refused run skips the loop too.
    if (run_.is_run_in_progress())
        loop.exec();
    return start;
}

void HeadlessReading::show_progress()
{
    // Between units a late signal would otherwise draw a line for address 0 below the settled one.
    if (adress_ == 0)
        return;
    console_.redraw(progress_line_text(adress_, run_.unit_received_count(), run_.unit_events_count(),
                                       run_.unit_elapsed_seconds(), remaining_));
}

void HeadlessReading::unit_started(int adress)
{
    adress_ = adress;
    remaining_.clear();
    failure_.clear();
    show_progress();
}

void HeadlessReading::unit_failed(const QString& message)
{
    failure_ = message;
    // Not reset at the next unit: one port failure marks the whole run.
    if (message == PORT_CONNECTION_ERROR_MSG)
        port_failed_ = true;
}

// The unit's line as it ended: its count, time and status.
void HeadlessReading::unit_finished(bool)
{
    const QString status = run_.results().isEmpty() ? QString() : run_.results().last().status;
    QString text = progress_line_text(adress_, run_.unit_received_count(), run_.unit_events_count(),
                                      run_.unit_elapsed_seconds(), QString()) +
                   QStringLiteral(" — ") + status;
    if (!failure_.isEmpty())
        text += QStringLiteral(". ") + failure_;
    console_.settle(text);
    adress_ = 0;
}
