#pragma once
// The search of a line for units as a job: a LineScanWorker in a thread of
// its own asks each address once for its unit type. The controller holds
// the scan's state and what it found, and announces the progress and the
// end; it shows nothing. Used by the address dialog's "Найти" and by
// `mzo-read --scan`.
//
// A scan, in the thread that owns the controller:
//   start(port, adresses) → state running;
//     asking(adress, number, total) before each request;
//   stop() → state stopping: the request on the line gets its reply or its
//     timeout, then no further request goes out;
//   scan_finished(result) once the worker has closed the port and its
//     thread has ended → state idle: the port is free, a new scan may start.
#include "app/job_thread.h"
#include "workers/line_scan_worker.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

struct ScanAnswer {
    int adress = 0;
    int unit_type = 0;
    // A device that refused the type request: its Modbus exception (then no type).
    int exception = 0;
};

// An address where something replied, but never validly, and the last cause.
struct ScanFault {
    int adress = 0;
    QString cause;
};

struct LineScanResult {
    QString port;
    // Addresses where a МЗО-И unit answered, and where a unit of another
    // type did (with the type it gave), ascending as asked.
    QList<int> mzo_adresses;
    QList<ScanAnswer> other_devices;
    // Addresses that replied only with invalid replies («отвечает с ошибками»),
    // with the cause in words (without libmodbus' own text).
    QList<ScanFault> faulty;
    // When no address gave a valid reply: what the line carries
    // (line_condition_text); empty otherwise.
    QString line_condition;
    int asked = 0;  // addresses asked (all of them unless canceled or failed)
    int total = 0;
    qint64 elapsed_ms = 0;
    bool canceled = false;
    // The system's text when the port could not be opened or used; empty
    // otherwise.
    QString port_failure;
};

// "7 (тип 12), 9 (исключение 2: недопустимый адрес регистра)"
QString other_devices_text(const QList<ScanAnswer>& answers);
inline const QString ANSWERS_WITH_ERRORS = QStringLiteral("отвечает с ошибками");
// "5 отвечает с ошибками: ответ с неверной контрольной суммой (CRC); 9 отвечает с ошибками: …"
QString faulty_adresses_text(const QList<ScanFault>& faults);

class LineScanController : public QObject {
    Q_OBJECT
public:
    enum class State { idle, running, stopping };

    // Destroying the controller while a scan runs stops the worker and
    // waits for its thread (JobThread's destruction).
    explicit LineScanController(QObject* parent = nullptr);

    // Logs the attempt and, when the scan may not start (no port chosen,
    // monitoring runs), the refusal; returns the refusal's text for the
    // user, the reading's own.
    std::optional<QString> refusal(const QString& port, bool monitoring_running);
    // Starts the scan of `adresses` on `port`; only when idle.
    void start(const QString& port, const QList<int>& adresses,
               std::chrono::milliseconds timeout = DEFAULT_SCAN_TIMEOUT);
    // The ring that records every exchange of the scans to come (the
    // window's traffic window, mzo-read --trace); none by default.
    void set_line_traffic(std::shared_ptr<LineTraffic> traffic) { line_traffic = std::move(traffic); }
    // The user's cancel; does not wait. scan_finished follows.
    void stop();
    // Blocks until the scan's thread has ended (after stop(), for a close).
    void wait();

    State state() const { return state_; }
    bool is_idle() const { return state_ == State::idle; }

signals:
    void asking(int adress, int number, int total);
    // Requests sent and replies received (the traffic counters), as the
    // device workers' data_rec_trans.
    void data_rec_trans(int requested, int received);
    void tx_rx(const QString& tx_rx_text);
    void scan_finished(const LineScanResult& result);

private:
    // Receivers of the worker.
    void take_asking(int adress, int number, int total);
    void take_answer(int adress, int unit_type);
    void take_refusal(int adress, int exception_code);
    void take_bad_answer(int adress, const QString& cause);
    void take_line_condition(const QString& condition);
    void take_scan_end(qint64 elapsed_ms, bool canceled);
    void take_port_failure(const QString& reason);
    // The worker and its thread are gone.
    void end_scan();

    State state_ = State::idle;
    LineScanResult result_;
    std::shared_ptr<LineTraffic> line_traffic;
    JobThread scan_thread;
};
