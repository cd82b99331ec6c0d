#pragma once
// What both device workers share: the signal set, the port, the attempt loops
// that open the client, read the unread-entry count and fetch a packet, the
// pauses, and storing and emitting a packet.
#include "core/events_codes.h"
#include "core/models.h"
#include "device/client.h"
#include "device/commands.h"
#include "store/session.h"
#include "workers/unacknowledged_packets.h"
#include "workers/worker.h"

#include <QList>
#include <QString>
#include <QVector>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class LineTraffic;

// Pauses of a worker, and the ring that records the line's traffic (null:
// none). Tests shorten the pauses.
struct WorkerTiming {
    std::chrono::milliseconds attempt_pause{1000};
    std::chrono::milliseconds quiet_poll_pause{5000};
    std::shared_ptr<LineTraffic> line_traffic{};  // initialized: WorkerTiming{pause, poll} need not name it
};

inline const QString TX = QStringLiteral("Tx");
inline const QString RX = QStringLiteral("Rx");

// Makes `Event` usable in queued signals; safe to call repeatedly.
void register_worker_types();

// What an attempt loop does when the worker is stopped: a stop normally ends
// the attempts; the count request that acknowledges a stored packet goes on
// with all its attempts and pauses, which the unit needs to count the packet
// as delivered.
enum class AfterStop { end_attempts, continue_attempts };

// How the last failure of a count request is reported. Monitoring asks the
// port list whether the port or the unit failed; the reading of a unit
// reports the unit's failure with a log text of its own.
struct CountFailureReport {
    bool classify_port = true;
    QString unit_failure_log;
};

// A stop by the user takes effect at once: every pause wakes when the cancel
// flag is set, and after it no new request goes out (StopRequested ends the
// conversation). One exception: a packet that has been stored still gets its
// acknowledging count request (AfterStop::continue_attempts); a packet left
// unacknowledged may come once more to the next monitoring (and is not
// stored again).
class DeviceWorker : public Worker, public LinkTrafficObserver {
    Q_OBJECT
public:
    // `store_path`: the store the packets go to, the path of the session its
    // owner opened (Session::path()).
    DeviceWorker(const QString& port, std::shared_ptr<const CodesDictionary> codes, const QString& store_path,
                 WorkerTiming timing, CountFailureReport count_failure, QObject* parent = nullptr);
    ~DeviceWorker() override;

    // A client for `port` whose port has been opened, or PortConnectionError.
    std::unique_ptr<ModbusClient> get_connection();
    // The unit's unread-entry count. After the last failed attempt
    // PortConnectionError or MZOReadingError, as the worker's
    // CountFailureReport says.
    qint64 get_unread_entries(ModbusClient& client, int adress,
                              AfterStop after_stop = AfterStop::end_attempts);
    // The registers of a packet request sized for `unread_entries`.
    QVector<quint16> get_packet(qint64 unread_entries, ModbusClient& client, int adress);

    // The memory of unacknowledged packets that this worker shares with the
    // workers before and after it (each has one of its own until then). Set
    // before the worker starts.
    void share_unacknowledged_packets(std::shared_ptr<UnacknowledgedPackets> packets);

    void announce_tx_rx(const QString& tx_rx_text) override;
    bool is_stopped() const override;
    void pause_after_failed_attempt() override;

    const QString port;

signals:
    void update_total_events_count(bool update);
    void data_rec_trans(int requested, int received);
    void tx_rx(const QString& tx_rx_text);
    void reading_error(const QString& message);
    void event_code_filter_update(bool update);
    void show_downloading_dialog(bool show);
    void new_table_row(const Event& event);
    // The table may be sorted while monitoring (true) or not.
    void set_sorting_enable(bool is_enabled);

protected:
    // Runs `step` up to CONNECTION_ATTEMPTS_COUNT times, `announce` before each
    // attempt and a pause after each failed one but the last; each failed
    // attempt but the last is logged as a warning with its cause, `request`
    // naming what was asked ("запрос пакета событий, адрес МЗО-И 5"); after
    // the last failure `give_up` gets the failure, logs the error and must
    // throw. A stop by the user ends the loop with StopRequested instead of a
    // further attempt, unless `after_stop` says the attempts go on (then the
    // pauses do not wake early).
    void with_attempts(const QString& request, const std::function<void()>& announce,
                       const std::function<void()>& step,
                       const std::function<void(const std::exception_ptr&)>& give_up,
                       AfterStop after_stop = AfterStop::end_attempts);
    // After the last failed count or packet request: releases the port, logs
    // the unit's or the port's record as the port list decides, and throws
    // MZOReadingError or PortConnectionError.
    [[noreturn]] void give_up_classified(ModbusClient& client, const std::exception_ptr& failure,
                                         const QString& port_failure_log, const QString& unit_failure_log);

    // One packet of a packet loop: "Tx", the packet request for
    // `unread_entries`, decoding and storing, "Rx", the received count,
    // packet_stored(), then the count request that acknowledges the packet,
    // and the packet's rows in record order. The rows are emitted even when
    // the acknowledgement fails or the worker is stopped during it, before the
    // failure goes on: the table always shows what the store holds. A packet
    // whose acknowledgement failed is remembered; the leading events of the
    // unit's next packet that repeat it are neither stored nor emitted again.
    // Returns the new unread-entry count.
    qint64 read_packet(qint64 unread_entries, ModbusClient& client, int adress);
    // Called once a packet is stored, before its acknowledgement.
    virtual void packet_stored() {}
    // The unit's read-out starts anew: what it hands out next is no resend.
    void forget_unacknowledged_packet(int adress) { unacknowledged_->forget(adress); }

    // The worker's own database connection, open only while run runs.
    Session& open_session();
    void close_session();

    // Sleeps for `duration` unless the worker is stopped meanwhile.
    void pause(std::chrono::milliseconds duration) const;

    // A failed attempt of `request`: logged as a warning with its cause,
    // unless it was the last, whose cause is kept for failure_cause().
    void note_failed_attempt(int attempt, const QString& request, const QString& cause);
    // What the operation that gave up last asked and why it failed; empty
    // while none has.
    const QString& failure_cause() const { return failure_cause_; }

    const std::shared_ptr<const CodesDictionary> codes_;
    const QString store_path_;
    const WorkerTiming timing_;

private:
    // True when a fresh port list holds `port` exactly (free and present).
    bool port_is_listed_plainly() const;
    // Stores, through this worker's own connection, the decoded events of a
    // packet from unit `adress` but those at its start that the unit's
    // remembered unacknowledged packet holds already.
    QList<Event> store_new_events(const QList<DecodedEvent>& decoded, int adress);
    // Decodes every record of a packet; a record that does not decode keeps
    // the whole packet out of the store, which the log says.
    QList<DecodedEvent> decode_packet(const QVector<quint16>& packet);

    const CountFailureReport count_failure_;
    QString failure_cause_;
    std::optional<Session> session_;
    std::shared_ptr<UnacknowledgedPackets> unacknowledged_;
};
