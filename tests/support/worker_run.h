#pragma once
// One device worker's run through WorkerThread, recorded as its job's
// controller receives it: every signal through a queued connection to an
// object of this thread, in emission order. For the worker tests; links the
// workers layer.
#include "core/models.h"
#include "workers/device_worker.h"
#include "workers/monitoring_worker.h"
#include "workers/reading_worker.h"
#include "workers/worker_thread.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtTest/QTest>

#include <chrono>
#include <functional>
#include <memory>

// The form a signal takes in WorkerRun::sequence: "name(arg,arg)", an event
// by its number.
inline QString shown(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
inline QString shown(int value) { return QString::number(value); }
inline QString shown(const QString& value) { return value; }
inline QString shown(const Event& event) { return QString::number(event.number); }
inline QString call(const QString& name, const QStringList& args) { return name + '(' + args.join(',') + ')'; }

class WorkerRun {
public:
    explicit WorkerRun(std::unique_ptr<DeviceWorker> worker) : worker_(worker.get())
    {
        DeviceWorker* w = worker_;
        record(w, &DeviceWorker::update_total_events_count, "update_total_events_count");
        record(w, &DeviceWorker::data_rec_trans, "data_rec_trans");
        record(w, &DeviceWorker::tx_rx, "tx_rx");
        record(w, &DeviceWorker::reading_error, "reading_error");
        record(w, &DeviceWorker::event_code_filter_update, "event_code_filter_update");
        record(w, &DeviceWorker::show_downloading_dialog, "show_downloading_dialog");
        record(w, &DeviceWorker::set_sorting_enable, "set_sorting_enable");
        if (auto* reader = qobject_cast<ReadingMZOWorker*>(w)) {
            // Connected on the reading worker's type: one signal, whichever class names it.
            record(reader, &ReadingMZOWorker::new_table_row, "new_table_row");
            record(reader, &ReadingMZOWorker::exit_thread_after_finish, "exit_thread_after_finish");
            record(reader, &ReadingMZOWorker::progressbar_update, "progressbar_update");
            record(reader, &ReadingMZOWorker::total_events_count, "total_events_count");
            record(reader, &ReadingMZOWorker::mzo_reading_result, "mzo_reading_result");
            record(reader, &ReadingMZOWorker::cancel_all_mzo_reading, "cancel_all_mzo_reading");
        } else {
            record(w, &MonitoringWorker::new_table_row, "new_table_row");
        }
        thread_ = std::make_unique<WorkerThread>(std::move(worker));
        QObject::connect(thread_.get(), &WorkerThread::released, &receiver_, [this] { released = true; });
    }

    // Valid until the worker is released.
    DeviceWorker& worker() { return *worker_; }
    WorkerThread& thread() { return *thread_; }

    // `action` gets the signal's arguments in the worker's thread, right when
    // the signal is emitted, before the worker goes on.
    template <typename Sender, typename Base, typename... Args, typename Action>
    void on(Sender* sender, void (Base::*signal)(Args...), Action action)
    {
        QObject::connect(sender, signal, sender, [action](Args... args) { action(args...); }, Qt::DirectConnection);
    }
    // `action` runs in the worker's thread each time a packet has been stored
    // (its "Rx"), with the packet's ordinal (1, 2, ...) and the worker.
    void on_packet_stored(std::function<void(int, DeviceWorker&)> action)
    {
        DeviceWorker* w = worker_;
        auto packets = std::make_shared<int>(0);
        on(w, &DeviceWorker::tx_rx, [w, packets, action](const QString& text) {
            if (text == QLatin1String("Rx"))
                action(++*packets, *w);
        });
    }

    void start() { thread_->start(); }
    // The user's stop.
    void stop() { thread_->stop(); }

    // Lets queued signals arrive for up to `duration`; true once the worker
    // and its thread are released (every signal has arrived by then).
    bool wait_released(std::chrono::milliseconds duration)
    {
        (void)QTest::qWaitFor([this] { return released; }, int(duration.count()));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return released;
    }
    // Waits for the release, and checks that the worker and its thread are gone.
    bool finish(std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        return wait_released(timeout) && thread_->is_released() && thread_->worker() == nullptr;
    }
    // Lets queued signals arrive while the worker keeps running.
    void deliver_for(std::chrono::milliseconds duration) { QTest::qWait(int(duration.count())); }

    // The signals' names only, in order.
    QStringList signal_names() const
    {
        QStringList names;
        for (const QString& entry : sequence)
            names << entry.left(entry.indexOf(QLatin1Char('(')));
        return names;
    }

    QStringList sequence;  // "name(args)" per signal
    QList<Event> rows;     // every new_table_row
    QStringList errors;    // every reading_error's message
    QString status;        // the last mzo_reading_result's status
    bool released = false;

private:
    template <typename Sender, typename Base, typename... Args>
    void record(Sender* sender, void (Base::*signal)(Args...), const char* name)
    {
        const QString signal_name = QString::fromLatin1(name);
        QObject::connect(
            sender, signal, &receiver_,
            [this, signal_name](Args... args) {
                sequence << call(signal_name, {shown(args)...});
                note(signal_name, args...);
            },
            Qt::QueuedConnection);
    }
    template <typename... Args>
    void note(const QString&, const Args&...)
    {
    }
    void note(const QString&, const Event& event) { rows << event; }
    void note(const QString& name, const QString& message)
    {
        if (name == QLatin1String("reading_error"))
            errors << message;
    }
    void note(const QString&, int, const QString& unit_status) { status = unit_status; }

    DeviceWorker* worker_;  // owned by thread_ until released
    QObject receiver_;
    std::unique_ptr<WorkerThread> thread_;
};
