#pragma once
// The program's single main window: toolbar row (filters and action buttons),
// the event table and the status-bar row.
//
// The window composes: the long-running jobs (the reading run, monitoring,
// the import, the scan of the line) are controllers of their own (src/app)
// that own their workers and hold the jobs' state; the window connects their
// signals to its slots, shows the dialogs and runs their modal loops. The
// controllers' receivers have names of their own; a slot of the window that
// bears a worker signal's documented receiver name and that nothing connects
// forwards to its controller (see "Reading run" below).
//
// The class is organised by feature. Each feature is a group of slots below
// and one source file of its own (main_window_<feature>.cpp) that also holds
// the feature's setup_<feature>() with its signal connections; the
// constructor (main_window.cpp) calls the setups. The widgets live in `ui`
// (main_window_ui.h).
#include "app/file_import.h"
#include "app/line_scan.h"
#include "app/monitoring.h"
#include "app/reading_run.h"
#include "core/events_codes.h"
#include "core/models.h"
#include "report/report_writer.h"
#include "store/session.h"
#include "ui/dialogs/canceling_mzo_reading_dialog.h"
#include "ui/dialogs/reading_progress_dialog.h"
#include "ui/dialogs/reading_results.h"
#include "ui/dialogs/select_mzo_adress_dialog.h"
#include "ui/dialogs/success_reading_multiple_dialog.h"
#include "ui/dialogs/success_reading_single_mzo_dialog.h"
#include "ui/dialogs/downloading_message_dialog.h"
#include "ui/dialogs/help_dialog.h"
#include "ui/file_chooser.h"
#include "ui/main_window_ui.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class DownloadingMessageDialog;
class EventTableModel;
class LineTraffic;
class LineTrafficWindow;
class QTimer;
struct EventFilter;

// The window runs the reading that the address dialog starts and answers the
// progress dialog's "Отмена".
class MainWindow : public QMainWindow, public ReadingRunStarter, public ReadingProgressParent {
    Q_OBJECT
public:
    // `store_session` is the store's connection, owned by the caller and
    // outliving the window; the window makes its writes through it and sets
    // its busy timeout to WINDOW_BUSY_TIMEOUT. Either dictionary may be null
    // when its load failed.
    MainWindow(Session& store_session, const StartupDictionaries& dictionaries,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // False when the message-file check failed during construction: its box
    // has been shown and closed, and construction stopped there.
    bool messages_files_valid() const { return messages_files_valid_; }
    // False when the stored events could not be deleted at construction
    // (the store is locked by another program, the disk is full): the box
    // naming the cause has been shown and closed, and construction stopped.
    bool events_cleared() const { return events_cleared_; }

    // The widgets, for tests and tools (each is also found by its objectName).
    const MainWindowUi& widgets() const { return ui; }

    // Pauses of the device workers of the window's jobs; the real values
    // unless a test shortens them. The workers record into the window's own
    // ring unless `timing` names another.
    void set_worker_timing(const WorkerTiming& timing);
    // The ring of the line's traffic that every device worker of the window records into.
    const std::shared_ptr<LineTraffic>& traffic() const { return line_traffic; }
    // "Обмен с устройствами" while it is open, else null.
    LineTrafficWindow* traffic_window() const;
    // The export and import file dialogs; Qt's own unless a test answers them.
    void set_file_chooser(FileChooser chooser) { file_chooser = std::move(chooser); }

    // State that no widget shows, read-only.
    bool timer_started() const { return is_timer_started; }
    bool codes_dictionary_loaded() const { return !codes_dictionary.isEmpty(); }
    bool own_session_open() const { return session.has_value(); }

    // Message files (main_window.cpp). Loads them; on success keeps the
    // dictionary in `codes_dictionary` and returns it; on an
    // IncorrectMessageFileException or MessageFileFormatError (a file not in
    // UTF-8, a tab in a line) shows its box and returns nothing. Other load
    // failures propagate.
    std::optional<CodesDictionary> check_messages_files();

    // Status bar (main_window_status_bar.cpp)
    void rx_tx_blink(const QString& command);
    // Number of stored events, through the window's own connection.
    qint64 get_count_of_logs_in_db();

    // Reading run (main_window_reading.cpp)
    // Clears the store and the table, reads the units one after another,
    // shows the results; returns when the user has closed them. Refused
    // without a port or while monitoring runs.
    void start_reading_all_mzo(const QList<int>& adresses) override;
    // The address dialog's "Найти" asks these before it scans.
    QString line_scan_port() const override;
    bool is_monitoring_running() const override;
    bool wait_for_free_line() override;
    void add_rows_in_results_reading_table();

public slots:
    // Event table (main_window_table.cpp)
    void add_row_in_table(const Event& event);
    void monitoring_add_row_in_table(const Event& event);

    // Status bar (main_window_status_bar.cpp)
    void set_statusbar_time();
    // Every job's traffic: adds to the sent and received totals. The reading
    // run counts its unit's received events itself, from its own worker.
    void set_rec_trans_data(int trans, int rec);
    void set_loaded_events_count(bool ignored = false);
    void get_rx_tx_blink(const QString& text);

    // Port choice (main_window_port.cpp)
    void select_port();

    // Reading run (main_window_reading.cpp)
    void select_mzo_adress();
    // A unit has started: the progress dialog shows it until its end.
    void start_reading_one_mzo(int adress);
    // The one-second timer's: the unit's and the run's times.
    void set_reading_progress_dialog_time();
    void set_total_reading_time();
    // The reading worker's documented receivers. Nothing connects them: the
    // run's controller receives its worker's signals itself, so that a run
    // without a window (mzo-read) is the same run. Each forwards to the
    // controller's receiver, for whoever drives a unit's signals by hand.
    void reading_from_mzo_error(const QString& error_msg);
    void get_mzo_reading_status(int adress, const QString& status);
    void set_progressbar_value(bool ignored = false);
    void set_total_events_count(int total_events_count);
    void stop_reading_after_finish(bool is_error);
    void cancel_all_mzo_reading(bool ignored = true);
    // The controller's announcements: the bar, the unit's times, its end.
    void show_reading_progress(int value);
    void show_reading_times(qint64 elapsed_seconds, double remaining_seconds);
    void show_unit_result(bool is_error);
    void show_reading_error(const QString& error_msg);

    // Filtering (main_window_filter.cpp)
    void filter();
    void cancel_filtering();
    void update_filter();
    void update_event_code_filter(bool ignored = false);

    // Export and import (main_window_files.cpp)
    void save_to_file();
    void download_from_file();
    // The import's end: succeeded, failed.
    void stop_downloading_from_file_after_finish(const QString& filename);
    void downloading_from_file_error(bool ignored = true);

    // Monitoring (main_window_monitoring.cpp)
    void manage_monitoring();
    void start_monitoring();
    // Does not wait for the worker to end (see the file).
    void stop_monitoring();
    void show_monitoring_modal_dialog(bool show_dialog);
    void set_sorting_disabled_while_monitoring(bool is_enabled);
    void monitoring_error(const QString& error_msg);
    // After an import beside monitoring: every stored event, afresh.
    void refill_table_beside_monitoring();

    // About (main_window_about.cpp): a fresh About dialog, run modally.
    void show_about_program_dialog();
    // Help (main_window_about.cpp): the user guide's window, not modal.
    void show_help_dialog();

    // Line traffic (main_window_traffic.cpp): "Обмен с устройствами", shown
    // beside the window (raised when it is open already).
    void show_traffic_window();

    // Summary (main_window_summary.cpp): in the table's place while "Сводка" is checked.
    void switch_summary_view(bool summary_shown);
    void table_rows_changed();
    void refresh_summary_view();

    // Report (main_window_report.cpp): the PDF of the table's rows and their summary.
    void write_report();

protected:
    // About (main_window_about.cpp): the system-menu entry on Windows.
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    // Close (main_window_close.cpp): stops every running worker.
    void closeEvent(QCloseEvent* event) override;
    // Close: notes the application's quit (its event, sent to the application).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `unacknowledged`: the memory of unacknowledged packets that every
    // device worker of the window shares.
    MainWindow(Session& store_session, const StartupDictionaries& dictionaries,
               std::shared_ptr<UnacknowledgedPackets> unacknowledged, QWidget* parent);

    // Construction steps, one per feature.
    void setup_status_bar();
    void setup_filtering();
    void setup_files();
    void setup_monitoring();
    void setup_about();
    void setup_port();
    void setup_reading();
    void setup_close();
    void setup_traffic();
    void setup_summary();
    void setup_report();
    QString startup_port_label_text();
    // The chosen port: the port label's text after its leading ": ";
    // NO_PORT_SELECTED ("Не выбран") when none is chosen.
    QString chosen_port() const;

    // Status bar: starts the one-second timer unless it runs already; every
    // reading run, monitoring start and import calls it.
    void start_timer();

    // Reading run: what the progress dialog's "Отмена" calls, in this order.
    void cancel_current_reading_worker() override;
    void set_mzo_reading_canceled() override;
    void exec_cancelling_reading_process_dialog() override;
    void close_reading_progress_modal_dialog() override;
    // Shows a unit's result dialog until "Ок", Esc or the end of its display time.
    void show_reading_result(SuccessReadingSingleMZODialog& dialog);

    // Filtering: the ticked, non-empty criteria as conditions; on text that
    // is no whole number, warns, logs and returns nothing.
    std::optional<EventFilter> read_filter_criteria();
    // The refusal of a filter while monitoring runs: its box and log record.
    void refuse_filtering_while_monitoring();
    // Empties the table, adds `events` in order and sets the count label.
    void show_events(const QList<Event>& events);

    MainWindowUi ui;
    EventTableModel* table_model = nullptr;

    // Connections and dictionaries
    Session& store_session;
    StartupDictionaries startup_dictionaries;  // .table: row colours; .store: workers
    CodesDictionary codes_dictionary;  // kept by the message-file check
    // The window's own connection; opened last, only when the message files are valid.
    std::optional<Session> session;
    bool messages_files_valid_ = true;
    bool events_cleared_ = true;

    // Status bar
    QTimer* timer = nullptr;  // the one-second timer; idle until first started
    bool is_timer_started = false;
    qint64 statusbar_time = 0;  // whole seconds
    QString rx_color = QStringLiteral("white");
    QString tx_color = QStringLiteral("white");
    qint64 total_trans_packets_count = 0;
    qint64 total_rec_packets_count = 0;

    // Every device worker's exchanges, for "Обмен с устройствами"; made
    // before the jobs, which hand it to their workers.
    std::shared_ptr<LineTraffic> line_traffic;
    QPointer<LineTrafficWindow> line_traffic_window;

    // The jobs; children of the window. The window's destructor stops their
    // workers and waits for their threads.
    ReadingRunController reading_run;
    MonitoringController monitoring;
    FileImportController file_import;
    LineScanController line_scan;

    // Reading run: created with the window and reused by every unit and run.
    std::unique_ptr<ReadingProgressDialog> reading_progress_modal_dialog;
    std::unique_ptr<SuccessReadingSingleMZODialog> succes_reading_modal_dialog;
    std::unique_ptr<SuccessReadingSingleMZODialog> no_succes_reading_modal_dialog;
    std::unique_ptr<CancelingMZOReadingDialog> cancelling_reading_process_dialog;
    // The results of the run under way; exists only while the run shows them.
    std::unique_ptr<SuccessReadingMultipleDialog> reading_statistic_modal_dialog;

    // Monitoring: the waiting dialog of the latest large burst while it is
    // open, and the one shown while a stopped worker still holds the port.
    QPointer<DownloadingMessageDialog> monitoring_dialog;
    QPointer<DownloadingMessageDialog> port_wait_dialog;
    // The help window while it is open.
    QPointer<HelpDialog> help_dialog;
    // Until a stopped monitoring worker has let go of the port (its last
    // rows shown), the waiting dialog is shown; returns false when the
    // window was closed or the application quits meanwhile.
    bool wait_for_stopped_monitoring();

    // Close (main_window_close.cpp): every job's worker is told to stop
    // (its cancel flag), then waited for, so that the workers end side by side.
    void stop_jobs();
    void wait_for_jobs();
    // On the window's close and on the application's quit: the jobs are
    // stopped and every nested loop of the window ends.
    void leave_jobs();
    // Set once the window has been closed or the application quits: an end
    // that a worker announced just before then shows no box, which would keep
    // the program from ending, and no nested loop of the window runs again.
    bool is_window_closed = false;

    // Export and import
    // Ends the import's waiting dialog (main_window_files.cpp).
    bool end_downloading_from_file();
    FileChooser file_chooser = qt_file_dialogs();
    std::unique_ptr<DownloadingMessageDialog> downloading_from_file_dialog;

    // Summary: sets the filter to a unit (and a code or a stretch of time),
    // applies it and shows the table. Refused while monitoring runs, with
    // the filter's refusal: then the fields and the view stay as they were.
    void filter_from_summary(qint64 mzo, std::optional<qint64> event_code,
                             std::optional<QPair<QDateTime, QDateTime>> stretch);
    QTimer* summary_refresh = nullptr;

    // Report: where the table's events came from, for the report's header;
    // set by the end of a reading run and of an import.
    EventsOrigin events_origin;

    // About entry of the system menu
    unsigned custom_menu_id = 6;
};
