#include "ui/main_window.h"

#include "core/exceptions.h"
#include "device/line_traffic.h"
#include "device/ports.h"
#include "store/crud.h"
#include "ui/store_writes.h"
#include "ui/system_menu.h"
#include "ui/table/event_table_model.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

MainWindow::MainWindow(Session& store_session_param, const StartupDictionaries& dictionaries,
                       QWidget* parent)
    : MainWindow(store_session_param, dictionaries, std::make_shared<UnacknowledgedPackets>(), parent)
{
}

MainWindow::MainWindow(Session& store_session_param, const StartupDictionaries& dictionaries,
                       std::shared_ptr<UnacknowledgedPackets> unacknowledged, QWidget* parent)
    : QMainWindow(parent),
      store_session(store_session_param),
      startup_dictionaries(dictionaries),
      line_traffic(std::make_shared<LineTraffic>()),
      reading_run(dictionaries.store, unacknowledged, this),
      monitoring(dictionaries.store, unacknowledged, this),
      file_import(unacknowledged, this),
      line_scan(this)
{
    setGeometry(50, 50, 1500, 800);
    setWindowTitle(QStringLiteral("Журнал МЗО-И"));
    // Set only when the picture loads: an icon made from a missing file would
    // still count as an icon. Without it the window simply has none.
    const QPixmap logo(QStringLiteral("logo/varden-logo.png"));
    if (!logo.isNull())
        setWindowIcon(QIcon(logo));

    append_about_entry_to_system_menu(*this, custom_menu_id);

    table_model = new EventTableModel(startup_dictionaries.table, this);
    ui.setup_ui(this, table_model);
    ui.label_current_port->setText(startup_port_label_text());

    setup_filtering();
    setup_port();
    setup_reading();  // the reusable dialogs, before the timer
    setup_status_bar();
    setup_files();
    setup_monitoring();
    setup_about();
    setup_close();
    setup_traffic();
    set_worker_timing(WorkerTiming{});
    reading_run.set_store_path(store_session.path());
    monitoring.set_store_path(store_session.path());
    setup_summary();
    setup_report();

    // The window's writes wait only briefly for another program's lock.
    store_session.set_busy_timeout(WINDOW_BUSY_TIMEOUT);
    if (!write_store(nullptr, store_session.path(), [this] { clear_events_db(store_session); }, THEN_RESTART)) {
        events_cleared_ = false;
        return;
    }

    if (!check_messages_files()) {
        messages_files_valid_ = false;
        return;
    }

    session.emplace(get_session(store_session.path()));

    ui.filter_mzo->setFocus();
}

MainWindow::~MainWindow()
{
    // Set every cancel flag first, then wait: the workers end side by side.
    stop_jobs();
    wait_for_jobs();
}

void MainWindow::set_worker_timing(const WorkerTiming& timing)
{
    WorkerTiming with_traffic = timing;
    if (!with_traffic.line_traffic)
        with_traffic.line_traffic = line_traffic;
    reading_run.set_worker_timing(with_traffic);
    monitoring.set_worker_timing(with_traffic);
    line_scan.set_line_traffic(with_traffic.line_traffic);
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
    } catch (const MessageFileFormatError& error) {
        // A file saved in another code page or with tabs names its file and
        // line as the other faults do, rather than ending in a critical error.
        show_message_file_failure(QString::fromStdString(error.what()));
        return std::nullopt;
    }
}

// The remembered port counts only while the system still lists it by that
// exact text; a port now busy is listed with "(занят)" and so does not match.
QString MainWindow::startup_port_label_text()
{
    const QStringList ports = get_ports();
    const QString remembered = combobox_remembered_text(store_session);
    const QString port = ports.contains(remembered) ? remembered : NO_PORT_SELECTED;
    return QStringLiteral(": ") + port;
}

QString MainWindow::chosen_port() const
{
    return ui.label_current_port->text().mid(2);
}
