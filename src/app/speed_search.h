#pragma once
// The search at other speeds as a job (the address dialog's «Искать на
// других скоростях» after a search that found nothing): a SpeedSearchWorker
// in a thread of its own. The controller keeps what answered where and
// announces the progress and the end; it shows nothing.
#include "app/job_thread.h"
#include "workers/speed_search_worker.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>

struct SpeedSearchAnswer {
    QString settings;  // "9600 8E1"
    int adress = 0;
    int unit_type = 0;
    int exception = 0;
};

struct SpeedSearchResult {
    QList<SpeedSearchAnswer> answers;
    bool canceled = false;
    QString port_failure;
};

// One line per answer: "МЗО-И 3 отвечает на 9600 8E1: установите в блоке
// 19200 8N2, программа читает только так"; nothing found says so.
QString speed_search_text(const SpeedSearchResult& result);

class SpeedSearchController : public QObject {
    Q_OBJECT
public:
    enum class State { idle, running, stopping };
    explicit SpeedSearchController(QObject* parent = nullptr);

    // Only when idle.
    void start(const QString& port, const QList<int>& adresses,
               const QList<SerialSettings>& settings = other_usual_settings(),
               std::chrono::milliseconds timeout = SPEED_SEARCH_TIMEOUT);
    void stop();
    void wait();
    State state() const { return state_; }
    bool is_idle() const { return state_ == State::idle; }

signals:
    // The `number`th request of `total`, for a progress bar.
    void progress(const QString& settings, int adress, int number, int total);
    // Once the port is closed and the worker's thread has ended.
    void search_finished(const SpeedSearchResult& result);

private:
    void take_answer(const QString& settings, int adress, int unit_type, int exception_code);
    void take_end(bool canceled);
    void take_port_failure(const QString& reason);
    void end_search();

    State state_ = State::idle;
    SpeedSearchResult result_;
    JobThread search_thread;
};
