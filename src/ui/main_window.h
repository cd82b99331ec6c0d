#pragma once
// The program's single main window: toolbar row (filters and action buttons),
// the event table and the status-bar row.
//
// The window is a face of the JobCenter (app/job_center.h), which owns the
// line, the store and the jobs and keeps their rules. The window composes the
// widgets (`ui`, main_window_ui.h) and the screens of each feature, each a
// class of its own: the reading run's dialogs (ReadingScreens), the table's
// contents and filter (TableContents), the status bar (StatusBarView), the
// waiting notices (WaitingDialogs), export and import (FileScreens),
// "Сводка" (SummaryPanel), the report (ReportScreens) and the windows beside
// it (SideWindows). Its operations hand the user's commands and the jobs'
// announcements to them (main_window_operations.cpp); the wiring is in the
// constructor (main_window.cpp).
#include "app/job_center.h"
#include "core/events_codes.h"
#include "core/models.h"
#include "store/session.h"
#include "ui/file_chooser.h"
#include "ui/main_window_ui.h"

#include <QList>
#include <QMainWindow>
#include <QString>

#include <optional>

class EventTableModel;
class FileScreens;
class ProgramLeaving;
class ReadingScreens;
class ReportScreens;
class SideWindows;
class StatusBarView;
class SummaryPanel;
class TableContents;
class WaitingDialogs;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // How the construction ended: ready, or stopped after the box that names
    // the cause was shown and closed: the stored events could not be deleted
    // (the store is locked by another program, the disk is full), or the
    // message-file check failed.
    enum class StartUp { ready, events_not_cleared, messages_files_invalid };

    // `store_session` is the store's connection, owned by the caller and
    // outliving the window; the jobs write through it, with its busy timeout
    // set to WINDOW_BUSY_TIMEOUT. Either dictionary may be null when its load failed.
    MainWindow(Session& store_session, const StartupDictionaries& dictionaries, QWidget* parent = nullptr);
    ~MainWindow() override;

    StartUp start_up() const { return start_up_; }
    // The widgets, for tests and tools (each is also found by its objectName).
    const MainWindowUi& widgets() const { return ui; }
    // The line, the store and the jobs the window shows.
    JobCenter& jobs() { return jobs_; }
    // The export, import, report and traffic file dialogs; Qt's own unless a test answers them.
    void set_file_chooser(FileChooser chooser) { file_chooser = std::move(chooser); }

    // Message files. Loads them; on success keeps the dictionary in
    // `codes_dictionary` and returns it; on an IncorrectMessageFileException
    // or MessageFileFormatError (a file not in UTF-8, a tab in a line) shows
    // its box and returns nothing. Other load failures propagate.
    std::optional<CodesDictionary> check_messages_files();

    // Status bar
    void rx_tx_blink(const QString& command);
    // Number of stored events.
    qint64 get_count_of_logs_in_db();

    // Reading run: clears the store and the table, reads the units one after
    // another, shows the results; returns when the user has closed them.
    // Refused without a port or while monitoring runs.
    void start_reading_all_mzo(const QList<int>& adresses, bool add_to_read = false);
    void add_rows_in_results_reading_table();

public slots:
    // Event table
    void add_row_in_table(const Event& event);
    void monitoring_add_row_in_table(const Event& event);

    // Status bar
    void set_statusbar_time();
    // Adds to the sent and received totals (the jobs' one feeder of them).
    void set_rec_trans_data(int trans, int rec);
    void set_loaded_events_count(bool ignored = false);
    void get_rx_tx_blink(const QString& text);

    // Port choice: the port label shows the chosen port.
    void select_port();

    // Reading run
    void select_mzo_adress();
    // A unit has started: the progress dialog shows it until its end.
    void start_reading_one_mzo(int adress);
    // The one-second clock's: the unit's and the run's times.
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

    // Filtering
    void filter();
    void cancel_filtering();
    void update_filter();
    void update_event_code_filter(bool ignored = false);

    // Export and import
    void save_to_file();
    void download_from_file();
    // The import's end: succeeded, failed.
    void stop_downloading_from_file_after_finish(const QString& filename);
    void downloading_from_file_error(bool ignored = true);

    // Monitoring
    void manage_monitoring();
    void start_monitoring();
    // Does not wait for the worker to end (the next job's start does).
    void stop_monitoring();
    void show_monitoring_modal_dialog(bool show_dialog);
    void set_sorting_disabled_while_monitoring(bool is_enabled);
    void monitoring_error(const QString& error_msg);

protected:
    // The "О программе" entry of the system menu on Windows.
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    // Every running job is told to stop, every nested loop ends.
    void closeEvent(QCloseEvent* event) override;

private:
    MainWindowUi ui;
    EventTableModel* table_model = nullptr;
    // Its destruction stops the jobs and waits for their threads, before the
    // screens (children of the window) that show them go.
    JobCenter jobs_;
    CodesDictionary codes_dictionary;  // kept by the message-file check
    StartUp start_up_ = StartUp::ready;
    FileChooser file_chooser = qt_file_dialogs();

    // The screens, children of the window.
    StatusBarView* status_bar = nullptr;
    TableContents* contents = nullptr;
    WaitingDialogs* waiting = nullptr;
    ReadingScreens* readings = nullptr;
    FileScreens* files = nullptr;
    SummaryPanel* summary = nullptr;
    ReportScreens* report = nullptr;
    SideWindows* side_windows = nullptr;
    ProgramLeaving* leaving = nullptr;
    // The About entry of the system menu.
    unsigned custom_menu_id = 6;
};
