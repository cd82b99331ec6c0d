#include "ui/main_window.h"

#include "core/exceptions.h"
#include "device/ports.h"
#include "store/crud.h"
#include "ui/file_screens.h"
#include "ui/program_leaving.h"
#include "ui/reading_screens.h"
#include "ui/report_screens.h"
#include "ui/side_windows.h"
#include "ui/status_bar_view.h"
#include "ui/store_writes.h"
#include "ui/summary_panel.h"
#include "ui/system_menu.h"
#include "ui/table/event_table_model.h"
#include "ui/table_contents.h"
#include "ui/waiting_dialogs.h"
#include "workers/failure_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>

namespace {

// The remembered port counts only while the system still lists it by that
// exact text; a port now busy is listed with "(занят)" and so does not match.
QString startup_port(Session& store)
{
    const QStringList ports = get_ports();
    const QString remembered = combobox_remembered_text(store);
    return ports.contains(remembered) ? remembered : NO_PORT_SELECTED;
}

}  // namespace

MainWindow::MainWindow(Session& store_session, const StartupDictionaries& dictionaries, QWidget* parent)
    : QMainWindow(parent), jobs_(store_session, dictionaries.store)
{
    jobs_.setParent(this);
    setGeometry(50, 50, 1500, 800);
    setWindowTitle(QStringLiteral("Журнал МЗО-И"));
    // Set only when the picture loads: an icon made from a missing file would
    // still count as an icon. Without it the window simply has none.
    const QPixmap logo(QStringLiteral("logo/varden-logo.png"));
    if (!logo.isNull())
        setWindowIcon(QIcon(logo));

    append_about_entry_to_system_menu(*this, custom_menu_id);

    table_model = new EventTableModel(dictionaries.table, this);
    ui.setup_ui(this, table_model);
    // The port label shows the jobs' port.
    connect(&jobs_, &JobCenter::port_changed, this,
            [this](const QString& port) { ui.label_current_port->setText(QStringLiteral(": ") + port); });
    jobs_.set_port(startup_port(store_session));

    status_bar = new StatusBarView(ui, jobs_, this);
    contents = new TableContents(ui, *table_model, jobs_, *status_bar, this);
    waiting = new WaitingDialogs(this);
    readings = new ReadingScreens(jobs_, this);
    files = new FileScreens(ui, *table_model, dictionaries.table, jobs_, *contents, *waiting, file_chooser, this);
    summary = new SummaryPanel(ui, *table_model, jobs_, *contents, this);
    report = new ReportScreens(*table_model, jobs_, file_chooser, this);
    side_windows = new SideWindows(*this, jobs_, file_chooser);
    leaving = new ProgramLeaving(jobs_, this);
    connect(leaving, &ProgramLeaving::left, waiting, &WaitingDialogs::close_all);
    connect(leaving, &ProgramLeaving::left, readings, &ReadingScreens::close_all);

    // The user's commands
    connect(ui.btn_select_port, &QPushButton::clicked, this, &MainWindow::select_port);
    connect(ui.btn_start_reading, &QPushButton::clicked, this, &MainWindow::select_mzo_adress);
    connect(ui.btn_monitoring, &QPushButton::clicked, this, &MainWindow::manage_monitoring);
    connect(ui.btn_save_to_file, &QPushButton::clicked, this, &MainWindow::save_to_file);
    connect(ui.btn_download_from_file, &QPushButton::clicked, this, &MainWindow::download_from_file);
    connect(ui.btn_report, &QPushButton::clicked, report, &ReportScreens::write_report);
    connect(ui.btn_archive, &QPushButton::clicked, files, &FileScreens::show_archive);
    connect(ui.btn_filter, &QPushButton::clicked, this, &MainWindow::filter);
    for (QDateTimeEdit* edit : {ui.filter_datetime_from, ui.filter_datetime_to})
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, &MainWindow::update_filter);
    for (QCheckBox* box : {ui.checkbox_datetime, ui.checkbox_mzo, ui.checkbox_pvn, ui.checkbox_au,
                           ui.checkbox_channel, ui.checkbox_event_code, ui.checkbox_add_param})
        connect(box, &QCheckBox::stateChanged, this, &MainWindow::update_filter);
    for (QLineEdit* field : {ui.filter_mzo, ui.filter_pvn, ui.filter_au, ui.filter_channel, ui.filter_add_param})
        connect(field, &QLineEdit::textChanged, this, &MainWindow::update_filter);
    connect(ui.filter_event_code, &QComboBox::currentTextChanged, this, &MainWindow::update_filter);

    // The jobs' announcements
    connect(&jobs_, &JobCenter::clock_ticked, this, &MainWindow::set_statusbar_time);
    connect(&jobs_, &JobCenter::line_wait_started, waiting, &WaitingDialogs::show_line_wait);
    connect(&jobs_, &JobCenter::line_wait_ended, waiting, &WaitingDialogs::end_line_wait);
    connect(&jobs_, &JobCenter::store_emptied, this, [this] {
        cancel_filtering();
        table_model->clear();
    });
    connect(&jobs_, &JobCenter::events_to_show, contents, &TableContents::show_beside_monitoring);
    connect(&jobs_, &JobCenter::monitoring_starting, this, [this] {
        cancel_filtering();
        ui.btn_monitoring->setText(QStringLiteral("Остановить мониторинг"));
        ui.label_monitoring_process_in_progress->setText(QStringLiteral("Идет процесс мониторинга"));
        ui.table->setSortingEnabled(false);
    });

    using R = ReadingRunController;
    ReadingRunController& run = jobs_.reading_run();
    connect(&run, &R::unit_started, this, &MainWindow::start_reading_one_mzo);
    connect(&run, &R::new_table_row, this, &MainWindow::add_row_in_table);
    connect(&run, &R::tx_rx, this, &MainWindow::get_rx_tx_blink);
    connect(&run, &R::unit_released, this, [this] { set_loaded_events_count(); });
    connect(readings, &ReadingScreens::run_shown, contents, &TableContents::settle_after_job);
    connect(readings, &ReadingScreens::traffic_window_requested, side_windows, &SideWindows::show_traffic_window);
    connect(readings, &ReadingScreens::modal_owner_changed, side_windows, &SideWindows::keep_traffic_window_with);
    // The search's lamps blink as the reading's do.
    connect(&jobs_.line_scan(), &LineScanController::tx_rx, this, &MainWindow::get_rx_tx_blink);

    using M = MonitoringController;
    MonitoringController& monitoring = jobs_.monitoring();
    connect(&monitoring, &M::waiting_dialog, this, &MainWindow::show_monitoring_modal_dialog);
    connect(&monitoring, &M::new_table_row, this, &MainWindow::monitoring_add_row_in_table);
    connect(&monitoring, &M::stored_events_changed, this, [this] { set_loaded_events_count(); });
    connect(&monitoring, &M::tx_rx, this, &MainWindow::get_rx_tx_blink);
    connect(&monitoring, &M::failed, this, &MainWindow::monitoring_error);
    connect(&monitoring, &M::set_sorting_enable, this, &MainWindow::set_sorting_disabled_while_monitoring);
    connect(&monitoring, &M::event_codes_changed, this, [this] { update_event_code_filter(); });

    using F = FileImportController;
    FileImportController& file_import = jobs_.file_import();
    connect(&file_import, &F::new_table_row, this, &MainWindow::add_row_in_table);
    connect(&file_import, &F::succeeded, this, &MainWindow::stop_downloading_from_file_after_finish);
    connect(&file_import, &F::failed, this, [this] { downloading_from_file_error(); });

    // The archive's failures are the user's to know; what was read stays.
    connect(&jobs_.archive(), &ReadingArchive::failed, this,
            [this](const QString& message) { QMessageBox::warning(this, QStringLiteral("Ошибка"), message); });

    // The window's writes wait only briefly for another program's lock.
    store_session.set_busy_timeout(WINDOW_BUSY_TIMEOUT);
    // What the store holds and no archive entry does (a run a crash, a
    // power cut or a killed process cut short) is kept before it is emptied.
    jobs_.archive().recover(store_session.path());
    if (!write_store(nullptr, store_session.path(), [&store_session] { clear_events_db(store_session); },
                     THEN_RESTART)) {
        start_up_ = StartUp::events_not_cleared;
        return;
    }
    if (!check_messages_files()) {
        start_up_ = StartUp::messages_files_invalid;
        return;
    }
    jobs_.open_listing_session();

    ui.filter_mzo->setFocus();
}

// The jobs' end may still write an archive entry: no box of this window for it.
MainWindow::~MainWindow()
{
    disconnect(&jobs_.archive(), nullptr, this, nullptr);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (jobs_.monitoring().is_running())
        stop_monitoring();
    leaving->leave();
    QMainWindow::closeEvent(event);
}

bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const bool handled = QMainWindow::nativeEvent(eventType, message, result);
    // Called from the window procedure, where no handler of Qt's event
    // delivery stands between a failure and the system. A failure is handed
    // on to the application's event delivery, which takes it to the
    // critical-error handler as it takes a failure of any slot.
    try {
        if (is_about_entry_chosen(eventType, message, custom_menu_id))
            side_windows->show_about_program_dialog();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [failure] { std::rethrow_exception(failure); },
                Qt::QueuedConnection);
        } catch (...) {
            // Not even that could be queued (no memory): nothing may leave here.
        }
    }
    // Never reported as handled here: the system's own handling still sees it.
    return handled;
}

namespace {

void show_message_file_failure(const QString& message)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Ошибка"), message_file_failure_text(message));
    box.exec();
}

}  // namespace

std::optional<CodesDictionary> MainWindow::check_messages_files()
{
    try {
        codes_dictionary = get_codes_dictionary();
        return codes_dictionary;
    } catch (const IncorrectMessageFileException& error) {
        show_message_file_failure(error.message);
        return std::nullopt;
    } catch (const MessageFileFormatError&) {
        // A file saved in another code page or with tabs names its file and
        // line as the other faults do, rather than ending in a critical error.
        show_message_file_failure(failure_text(std::current_exception(), FailureAudience::log));
        return std::nullopt;
    }
}
