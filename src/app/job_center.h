#pragma once
// The one owner of the line, the store and the jobs. It holds the store's
// connections, the chosen port, the ring of the line's traffic, the one
// memory of unacknowledged packets, the four jobs (reading run, monitoring,
// import, scan of the line), the one-second clock, the sent and received
// totals and where the shown events came from. The window and mzo-read are
// its faces: they show what it announces and hand it the user's commands.
//
// The rules every job keeps are kept here:
// - One job on the line at a time. A reading run, a scan and monitoring need
//   a chosen port; a reading run and a scan are refused while monitoring
//   runs. A stopped monitoring worker may still finish its exchange with the
//   unit: every job that needs the port (and an import, whose rows must come
//   after monitoring's last ones) first waits for its release
//   (wait_for_free_line).
// - A reading run starts on an emptied store.
// - An import holds monitoring's rows until it has ended; then every stored
//   event is shown afresh (events_to_show) and monitoring goes on above them.
// - One memory of unacknowledged packets for every device worker.
// - The sent and received totals have one feeder, add_traffic, which every
//   job's traffic reaches.
// - Every reading run (whole or cut short, the program's end included) and
//   every monitoring session is kept in the archive (app/reading_archive.h),
//   written in a thread of its own once the run has ended, so that the
//   results show at once. The store is touched by the next job (emptied,
//   replaced) only once that write has ended.
// It shows nothing and runs no modal loop of a face; its waits run a local
// event loop that leave() ends.
#include "app/events_origin.h"
#include "app/file_import.h"
#include "app/line_scan.h"
#include "app/monitoring.h"
#include "app/reading_archive.h"
#include "app/reading_run.h"
#include "core/events_codes.h"
#include "core/models.h"
#include "store/session.h"
#include "workers/device_worker.h"
#include "workers/unacknowledged_packets.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class LineTraffic;
class QEventLoop;
class QTimer;

// A job's start: begun, or refused with a text for the user (empty when the
// program is leaving and nothing is to be shown).
struct JobStart {
    bool started = false;
    QString refusal;
    // The refusal is the store's: it could not be written.
    bool store_failed = false;
};

class JobCenter : public QObject {
    Q_OBJECT
public:
    // `store`: the program's store (see open_store), outliving the center;
    // its writes go through it. `codes`: the dictionary the device workers
    // store descriptions from.
    JobCenter(Session& store, std::shared_ptr<const CodesDictionary> codes, QObject* parent = nullptr);
    // Every job's worker is told to stop, then waited for.
    ~JobCenter() override;

    // The store: its writes' connection, and the connection of the listings
    // (the table, the filter, the counts), opened by open_listing_session or
    // at its first use.
    Session& store() { return store_; }
    void open_listing_session();
    bool listing_session_open() const { return listing_.has_value(); }
    Session& listing();
    qint64 stored_events_count();

    // The chosen port; NO_PORT_SELECTED ("Не выбран") when none is.
    void set_port(const QString& port);
    const QString& port() const { return port_; }

    // Pauses of the device workers; the real values unless a test shortens
    // them. The workers record into the center's ring unless `timing` names another.
    void set_worker_timing(const WorkerTiming& timing);
    const std::shared_ptr<LineTraffic>& traffic() const { return line_traffic; }

    // The jobs, for their faces to follow.
    ReadingRunController& reading_run() { return reading_run_; }
    MonitoringController& monitoring() { return monitoring_; }
    FileImportController& file_import() { return file_import_; }
    LineScanController& line_scan() { return line_scan_; }
    const ReadingRunController& reading_run() const { return reading_run_; }
    const MonitoringController& monitoring() const { return monitoring_; }

    // The one-second clock, idle until the first job starts.
    bool clock_started() const;
    qint64 sent_total() const { return sent_total_; }
    qint64 received_total() const { return received_total_; }
    const EventsOrigin& events_origin() const { return events_origin_; }

    // The archive of the runs; its failures are for the faces to show.
    ReadingArchive& archive() { return archive_; }
    // The source an entry of a reading run names: «Чтение» unless mzo-read
    // says otherwise.
    void set_reading_source(const QString& source) { reading_source_ = source; }

    // Starts a reading run of `adresses`: logs the attempt; refused without
    // a port or while monitoring runs; waits for a free line; empties the
    // store (a store that cannot be written is a refusal, and everything
    // stays as it was); then store_emptied and the run's first unit.
    //
    // `add_to_read` («Добавить к прочитанному»): the store is not emptied;
    // the earlier rows of each address read are deleted instead (the others
    // stay), store_emptied and then events_to_show give the faces what
    // stays, and the results of the other addresses stay in the origin.
    JobStart start_reading(const QList<int>& adresses, bool add_to_read = false);
    // Monitoring of unit 1: refused without a port; waits for a free line.
    JobStart start_monitoring();
    // Does not wait for the worker to end; the waits of the next job do.
    void stop_monitoring();
    // The import of `filename`. Beside a running monitoring it starts at
    // once (monitoring's rows are held); otherwise it waits for a free line.
    // Refused silently while an import is under way.
    JobStart start_import(const QString& filename);
    // The import of an archive entry's events file; once it has succeeded the
    // origin is the reading the entry kept, with its units' results.
    JobStart open_archive_entry(const ArchiveEntry& entry);
    // Returns once a stopped monitoring worker has let go of the port (at
    // once when none holds it); false when the program is leaving.
    bool wait_for_free_line();

    // The one feeder of the sent and received totals.
    void add_traffic(int trans, int rec);

    // The program's end: every job is told to stop, and every wait ends.
    // Touches neither the store nor a face: nothing here may fail.
    void leave();
    bool has_left() const { return left_; }
    // Every job's worker told to stop (their cancel flags), then waited for,
    // so that the workers end side by side.
    void stop_jobs();
    void wait_for_jobs();

signals:
    void port_changed(const QString& port);
    // Once a second after the first job's start, before the run's own clocks.
    void clock_ticked();
    void totals_changed(qint64 sent, qint64 received);
    // A stopped monitoring worker still exchanges with the unit; the wait
    // for it has begun (a face shows a notice) and has ended.
    void line_wait_started();
    void line_wait_ended();
    // A reading run has emptied the store; its rows come next.
    void store_emptied();
    // Monitoring is about to start on a free line; its rows come next.
    void monitoring_starting();
    // After an import beside monitoring: every stored event, to be shown afresh.
    void events_to_show(const QList<Event>& events);

private:
    void start_clock();
    void refill_beside_monitoring();
    void note_reading_end();
    void note_import(const QString& filename);
    void note_monitoring_row();
    void note_unit_start(int adress);
    void note_reading_row(const Event& event);
    void note_monitoring_stored(const Event& event);
    void archive_monitoring();
    // The reading run's entry with the units' outcomes so far; a unit
    // without one was cut short ("Отмена").
    ArchiveEntry finished_reading_entry() const;

    Session& store_;
    std::optional<Session> listing_;
    QString port_;
    // Made before the jobs, which hand them to their workers.
    const std::shared_ptr<UnacknowledgedPackets> unacknowledged;
    std::shared_ptr<LineTraffic> line_traffic;

    ReadingRunController reading_run_;
    MonitoringController monitoring_;
    FileImportController file_import_;
    LineScanController line_scan_;

    QTimer* timer = nullptr;
    qint64 sent_total_ = 0;
    qint64 received_total_ = 0;
    EventsOrigin events_origin_;

    ReadingArchive archive_;
    QString reading_source_ = ARCHIVE_SOURCE_READING;
    // The entries of the run and the monitoring under way.
    std::optional<ArchiveEntry> reading_entry_;
    std::optional<ArchiveEntry> monitoring_entry_;
    // The entry an import under way opens.
    std::optional<ArchiveEntry> opened_entry_;
    // The rows each address gave the set of readings the store holds (since
    // its last emptying), and the results of the set's other addresses that
    // a run adding to it keeps.
    QMap<int, std::pair<qint64, qint64>> set_rows_;
    QList<MZOReadingResult> earlier_results_;
    // The wait for the line under way, ended by leave().
    QEventLoop* line_wait = nullptr;
    bool left_ = false;
};
