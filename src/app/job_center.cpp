#include "app/job_center.h"

#include "app/start_refusal.h"
#include "app/store_write.h"
#include "device/line_traffic.h"
#include "device/ports.h"
#include "log/logs_configs.h"
#include "store/crud.h"

#include <QEventLoop>
#include <QTimer>

namespace {
constexpr int CLOCK_INTERVAL_MS = 1000;
}  // namespace

JobCenter::JobCenter(Session& store, std::shared_ptr<const CodesDictionary> codes, QObject* parent)
    : QObject(parent),
      store_(store),
      port_(NO_PORT_SELECTED),
      unacknowledged(std::make_shared<UnacknowledgedPackets>()),
      line_traffic(std::make_shared<LineTraffic>()),
      reading_run_(codes, unacknowledged, this),
      monitoring_(codes, unacknowledged, this),
      file_import_(unacknowledged, this),
      line_scan_(this)
{
    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("timer"));
    timer->setInterval(CLOCK_INTERVAL_MS);
    // One tick reaches the faces' clock first, then the unit's and the run's times.
    connect(timer, &QTimer::timeout, this, &JobCenter::clock_ticked);
    connect(timer, &QTimer::timeout, &reading_run_, &ReadingRunController::tick_unit_clock);
    connect(timer, &QTimer::timeout, &reading_run_, &ReadingRunController::tick_run_clock);

    set_worker_timing(WorkerTiming{});
    reading_run_.set_store_path(store_.path());
    monitoring_.set_store_path(store_.path());

    // The totals' one feeder. The reading unit's received count is fed by
    // the run's controller itself, from its own worker.
    connect(&reading_run_, &ReadingRunController::data_rec_trans, this, &JobCenter::add_traffic);
    connect(&monitoring_, &MonitoringController::data_rec_trans, this, &JobCenter::add_traffic);
    connect(&line_scan_, &LineScanController::data_rec_trans, this, &JobCenter::add_traffic);

    // An import replaces the stored events: monitoring's rows wait for its end.
    connect(&file_import_, &FileImportController::import_started, &monitoring_, &MonitoringController::hold_rows);
    connect(&file_import_, &FileImportController::import_ended, &monitoring_, &MonitoringController::release_rows);
    connect(&monitoring_, &MonitoringController::refill_table, this, &JobCenter::refill_beside_monitoring);

    // Where the shown events came from; noted before any face hears of the end.
    connect(&reading_run_, &ReadingRunController::run_finished, this, &JobCenter::note_reading_end);
    connect(&file_import_, &FileImportController::succeeded, this, &JobCenter::note_import);
    connect(&monitoring_, &MonitoringController::new_table_row, this, &JobCenter::note_monitoring_row);
}

JobCenter::~JobCenter()
{
    stop_jobs();
    wait_for_jobs();
}

void JobCenter::open_listing_session()
{
    listing_.emplace(get_session(store_.path()));
}

Session& JobCenter::listing()
{
    if (!listing_)
        open_listing_session();
    return *listing_;
}

qint64 JobCenter::stored_events_count()
{
    return count_events(listing());
}

void JobCenter::set_port(const QString& port)
{
    port_ = port;
    emit port_changed(port_);
}

void JobCenter::set_worker_timing(const WorkerTiming& timing)
{
    WorkerTiming with_traffic = timing;
    if (!with_traffic.line_traffic)
        with_traffic.line_traffic = line_traffic;
    reading_run_.set_worker_timing(with_traffic);
    monitoring_.set_worker_timing(with_traffic);
    line_scan_.set_line_traffic(with_traffic.line_traffic);
}

bool JobCenter::clock_started() const
{
    return timer->isActive();
}

void JobCenter::start_clock()
{
    if (!timer->isActive())
        timer->start();
}

JobStart JobCenter::start_reading(const QList<int>& adresses)
{
    if (const std::optional<QString> refusal = reading_run_.refusal(adresses, port_, monitoring_.is_running()))
        return JobStart{false, *refusal};
    if (!wait_for_free_line())
        return JobStart{};
    // A store that cannot be written leaves everything as it was.
    if (const std::optional<QString> failure =
            store_write_failure(store_.path(), [this] { clear_events_db(store_); }))
        return JobStart{false, *failure, true};
    start_clock();
    log_info(QStringLiteral("База данных очищена"));
    emit store_emptied();
    reading_run_.start(port_, adresses);
    return JobStart{true, QString()};
}

JobStart JobCenter::start_monitoring()
{
    if (const std::optional<QString> refusal = no_port_refusal(port_))
        return JobStart{false, *refusal};
    if (!wait_for_free_line())
        return JobStart{};
    start_clock();
    emit monitoring_starting();
    monitoring_.start(port_);
    return JobStart{true, QString()};
}

void JobCenter::stop_monitoring()
{
    monitoring_.stop();
}

JobStart JobCenter::start_import(const QString& filename)
{
    // A stopped monitoring worker's last rows must reach the table before the
    // import replaces what it shows, never after. A running one goes on
    // beside the import, its rows held back meanwhile.
    if (!monitoring_.is_running() && !wait_for_free_line())
        return JobStart{};
    if (!file_import_.start(filename, store_.path()))
        return JobStart{};
    start_clock();
    return JobStart{true, QString()};
}

bool JobCenter::wait_for_free_line()
{
    if (left_)
        return false;
    if (!monitoring_.holds_port())
        return true;
    // The release comes through this loop once the worker's thread has
    // ended, after every signal of its worker.
    QEventLoop until_released;
    connect(&monitoring_, &MonitoringController::port_released, &until_released, &QEventLoop::quit);
    line_wait = &until_released;
    if (monitoring_.releases_port_soon()) {
        // Only its last signals and its release are on their way: a moment,
        // with no notice.
        until_released.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        log_info(QStringLiteral("Порт занят остановленным мониторингом: ожидание завершения его обмена с МЗО-И"));
        emit line_wait_started();
        if (!left_ && monitoring_.holds_port())
            until_released.exec();
        emit line_wait_ended();
    }
    line_wait = nullptr;
    return !left_;
}

void JobCenter::add_traffic(int trans, int rec)
{
    sent_total_ += trans;
    received_total_ += rec;
    emit totals_changed(sent_total_, received_total_);
}

void JobCenter::leave()
{
    left_ = true;
    stop_jobs();
    if (line_wait)
        line_wait->quit();
}

void JobCenter::stop_jobs()
{
    reading_run_.stop();
    monitoring_.stop();
    file_import_.stop();
    line_scan_.stop();
}

void JobCenter::wait_for_jobs()
{
    reading_run_.wait();
    monitoring_.wait();
    file_import_.wait();
    line_scan_.wait();
}

void JobCenter::refill_beside_monitoring()
{
    const QList<Event> events = get_all_events(listing());
    monitoring_.rows_shown_up_to(events.isEmpty() ? 0 : events.last().id);
    emit events_to_show(events);
}

void JobCenter::note_reading_end()
{
    events_origin_ = EventsOrigin();
    events_origin_.kind = EventsOrigin::READING;
    events_origin_.results = reading_run_.results();
    events_origin_.total_events = count_events(store_);
    events_origin_.run_seconds = reading_run_.run_seconds();
}

void JobCenter::note_import(const QString& filename)
{
    events_origin_ = EventsOrigin();
    events_origin_.kind = EventsOrigin::FILE;
    events_origin_.file_name = filename;
}

// Monitoring's rows join what the table showed: the header no longer
// describes only the last reading or file.
void JobCenter::note_monitoring_row()
{
    if (events_origin_.kind == EventsOrigin::MONITORING)
        return;
    events_origin_ = EventsOrigin();
    events_origin_.kind = EventsOrigin::MONITORING;
}
