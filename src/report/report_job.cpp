/*
 * Drives a ReportWriter from the event loop in slices of pages. Each turn writes until its time is
 * up, reports progress and queues the next turn; success, failure and cancel all end in
 * end_with(), which emits the outcome.
 */
#include "report/report_job.h"

#include "report/report_writer.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

// Pages are written for this long before the loop takes its events again.
constexpr int SLICE_MS = 40;

}  // namespace

ReportJob::ReportJob(ReportWriter& writer, QObject* parent) : QObject(parent), writer_(writer) {}

void ReportJob::start()
{
    running_ = true;
    QTimer::singleShot(0, this, &ReportJob::write_some_pages);
}

void ReportJob::cancel()
{
    if (running_)
        end_with(CANCELLED);
}

int ReportJob::pages_written() const
{
    return writer_.pages_written();
}

int ReportJob::page_count() const
{
    return writer_.page_count();
}

void ReportJob::write_some_pages()
{
    // A turn queued before cancel() still arrives and has to do nothing.
    if (!running_)
        return;
    QElapsedTimer slice;
    slice.start();
    while (!writer_.done() && slice.elapsed() < SLICE_MS) {
        if (!writer_.write_next_page()) {
            end_with(FAILED);
            return;
        }
    }
    emit progress(writer_.pages_written(), writer_.page_count());
    if (!writer_.done()) {
        QTimer::singleShot(0, this, &ReportJob::write_some_pages);
        return;
    }
    end_with(writer_.finish() ? WRITTEN : FAILED);
}

void ReportJob::end_with(Outcome outcome)
{
    // Cleared before the signal, so a slot of finished() that calls cancel() has no effect.
    running_ = false;
    if (outcome != WRITTEN)
        writer_.cancel();
    emit finished(outcome);
}
