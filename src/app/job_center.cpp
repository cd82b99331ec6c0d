#include "app/job_center.h"

#include "app/start_refusal.h"
#include "app/store_write.h"
#include "device/line_traffic.h"
#include "device/ports.h"
#include "log/logs_configs.h"
#include "store/crud.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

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

    // What the archive keeps of each run and monitoring session.
    connect(&reading_run_, &ReadingRunController::unit_started, this, &JobCenter::note_unit_start);
    connect(&reading_run_, &ReadingRunController::new_table_row, this, &JobCenter::note_reading_row);
    connect(&monitoring_, &MonitoringController::new_table_row, this, &JobCenter::note_monitoring_stored);
    connect(&monitoring_, &MonitoringController::port_released, this, &JobCenter::archive_monitoring);
}

JobCenter::~JobCenter()
{
    stop_jobs();
    wait_for_jobs();
    // A run or a monitoring session the program's end cut short is kept too.
    if (reading_entry_)
        archive_.write_now(finished_reading_entry());
    reading_entry_.reset();
    left_ = true;
    archive_monitoring();
    archive_.wait();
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

JobStart JobCenter::start_reading(const QList<int>& adresses, bool add_to_read)
{
    if (const std::optional<QString> refusal = reading_run_.refusal(adresses, port_, monitoring_.is_running()))
        return JobStart{false, *refusal};
    if (!wait_for_free_line())
        return JobStart{};
    // The last run's entry is read from the store that is about to change.
    archive_.wait();
    // A store that cannot be written leaves everything as it was.
    const auto change = [this, &adresses, add_to_read] {
        if (!add_to_read) {
            clear_events_db(store_);
            return;
        }
        for (int adress : adresses) {
            if (set_rows_.contains(adress))
                delete_events_between(store_, set_rows_[adress].first, set_rows_[adress].second);
        }
    };
    if (const std::optional<QString> failure = store_write_failure(store_.path(), change))
        return JobStart{false, *failure, true};
    start_clock();
    earlier_results_.clear();
    if (add_to_read) {
        log_info(QStringLiteral("Чтение добавляется к прочитанному: прежние записи читаемых адресов удалены"));
        if (events_origin_.kind == EventsOrigin::READING) {
            for (const MZOReadingResult& result : events_origin_.results) {
                if (!adresses.contains(result.adress))
                    earlier_results_.append(result);
            }
        }
        for (int adress : adresses)
            set_rows_.remove(adress);
    } else {
        log_info(QStringLiteral("База данных очищена"));
        set_rows_.clear();
    }
    emit store_emptied();
    if (add_to_read)
        emit events_to_show(get_all_events(listing()));
    ArchiveEntry entry;
    entry.source = reading_source_;
    entry.started = QDateTime::currentDateTime();
    entry.port = port_;
    entry.adresses = adresses;
    entry.store_path = store_.path();
    // An emptied store numbers from 1; rows added come after the last one.
    entry.first_id = add_to_read ? last_event_id(store_) + 1 : 1;
    entry.last_id = entry.first_id - 1;
    reading_entry_ = entry;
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
    ArchiveEntry entry;
    entry.source = ARCHIVE_SOURCE_MONITORING;
    entry.started = QDateTime::currentDateTime();
    entry.port = port_;
    entry.adresses = {1};
    entry.store_path = store_.path();
    entry.first_id = 0;
    entry.last_id = -1;
    monitoring_entry_ = entry;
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
    // The import replaces the events an entry is being written from.
    archive_.wait();
    if (!file_import_.start(filename, store_.path()))
        return JobStart{};
    start_clock();
    return JobStart{true, QString()};
}

JobStart JobCenter::open_archive_entry(const ArchiveEntry& entry)
{
    const JobStart start = start_import(entry.events_file);
    if (start.started)
        opened_entry_ = entry;
    return start;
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
    // Added to the earlier readings: theirs first, then this run's.
    events_origin_.results = earlier_results_ + reading_run_.results();
    events_origin_.total_events = count_events(store_);
    events_origin_.run_seconds = reading_run_.run_seconds();
    if (reading_entry_) {
        for (const ArchiveUnit& unit : reading_entry_->units) {
            if (unit.last_id >= unit.first_id)
                set_rows_[unit.adress] = {unit.first_id, unit.last_id};
        }
        archive_.write(finished_reading_entry());
        reading_entry_.reset();
    }
}

void JobCenter::note_unit_start(int adress)
{
    if (!reading_entry_)
        return;
    ArchiveUnit unit;
    unit.adress = adress;
    reading_entry_->units.append(unit);
}

void JobCenter::note_reading_row(const Event& event)
{
    if (!reading_entry_ || reading_entry_->units.isEmpty())
        return;
    ArchiveUnit& unit = reading_entry_->units.last();
    if (unit.last_id < unit.first_id)
        unit.first_id = event.id;
    unit.last_id = event.id;
    reading_entry_->last_id = std::max(reading_entry_->last_id, event.id);
}

ArchiveEntry JobCenter::finished_reading_entry() const
{
    ArchiveEntry entry = *reading_entry_;
    entry.seconds = reading_run_.run_seconds();
    for (ArchiveUnit& unit : entry.units) {
        unit.status = QStringLiteral("Отмена");
        unit.count = std::max<qint64>(0, unit.last_id - unit.first_id + 1);
        for (const MZOReadingResult& result : reading_run_.results()) {
            if (result.adress == unit.adress) {
                unit.status = result.status;
                unit.count = result.received_events_count;
            }
        }
    }
    return entry;
}

void JobCenter::note_monitoring_stored(const Event& event)
{
    if (!monitoring_entry_)
        return;
    if (monitoring_entry_->last_id < monitoring_entry_->first_id)
        monitoring_entry_->first_id = event.id;
    monitoring_entry_->last_id = event.id;
}

// A monitoring session ends once its worker has let go of the port.
void JobCenter::archive_monitoring()
{
    if (!monitoring_entry_)
        return;
    ArchiveEntry entry = *monitoring_entry_;
    monitoring_entry_.reset();
    entry.seconds = entry.started.secsTo(QDateTime::currentDateTime());
    ArchiveUnit unit;
    unit.adress = 1;
    unit.status = QStringLiteral("Мониторинг");
    unit.first_id = entry.first_id;
    unit.last_id = entry.last_id;
    unit.count = std::max<qint64>(0, entry.last_id - entry.first_id + 1);
    entry.units = {unit};
    if (left_)
        archive_.write_now(entry);
    else
        archive_.write(entry);
}

void JobCenter::note_import(const QString& filename)
{
    // The imported rows belong to no reading of this set.
    set_rows_.clear();
    events_origin_ = EventsOrigin();
    events_origin_.kind = EventsOrigin::FILE;
    events_origin_.file_name = filename;
    // An archive entry: the reading it kept, as its results dialog showed it.
    if (opened_entry_ && opened_entry_->events_file == filename && !opened_entry_->units.isEmpty()) {
        events_origin_.kind = EventsOrigin::READING;
        for (const ArchiveUnit& unit : opened_entry_->units)
            events_origin_.results.append(
                MZOReadingResult{unit.adress, unit.status, unit.count, unit.count, 0, QString(), {}, {}});
        events_origin_.total_events = opened_entry_->events;
        events_origin_.run_seconds = opened_entry_->seconds;
    }
    opened_entry_.reset();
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
