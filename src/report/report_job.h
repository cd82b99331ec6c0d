#pragma once
// The report's writing as a job: the writer's pages written a few at a time
// between the events of the caller's event loop, so that a window stays
// painted and a cancel is heard; the file completed at the end. It shows
// nothing: a progress dialog (or any other face) follows its signals.
#include <QObject>
#include <QString>

class ReportWriter;

class ReportJob : public QObject {
    Q_OBJECT
public:
    enum Outcome { WRITTEN, CANCELLED, FAILED };

    // `writer` (begun) outlives the job.
    explicit ReportJob(ReportWriter& writer, QObject* parent = nullptr);

    // Writes from the event loop's next turn on; `finished` follows.
    void start();
    // No further page; the writer's file is dropped. `finished(CANCELLED)` follows at once.
    void cancel();

    int pages_written() const;
    int page_count() const;
    bool is_running() const { return running_; }

signals:
    void progress(int pages_written, int page_count);
    // After FAILED the writer's error() says why; after anything but
    // WRITTEN no file is left.
    void finished(ReportJob::Outcome outcome);

private:
    void write_some_pages();
    void end_with(Outcome outcome);

    ReportWriter& writer_;
    bool running_ = false;
};
