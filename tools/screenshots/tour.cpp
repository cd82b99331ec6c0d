#include "tour.h"

#include "stage.h"

#include "core/events_codes.h"
#include "device/ports.h"
#include "simulator.h"
#include "store/crud.h"
#include "store/session.h"
#include "ui/critical_error.h"
#include "ui/dialogs/about_program_dialog.h"
#include "ui/dialogs/canceling_mzo_reading_dialog.h"
#include "ui/dialogs/downloading_message_dialog.h"
#include "ui/dialogs/help_dialog.h"
#include "ui/dialogs/line_traffic_window.h"
#include "ui/dialogs/reading_progress_dialog.h"
#include "ui/dialogs/select_mzo_adress_dialog.h"
#include "ui/dialogs/select_port_dialog.h"
#include "ui/dialogs/success_reading_multiple_dialog.h"
#include "ui/dialogs/success_reading_single_mzo_dialog.h"
#include "ui/dialogs/report_progress_dialog.h"
#include "ui/main_window.h"
#include "site_log.h"

#include <QAction>
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// The guide's readers work on Windows: the pictures name the simulated line
// as a COM port. The program reaches it through a link in the run's own
// working directory, by its absolute path, which only the pictures replace
// with the port name. The path is the run's own, and so is the port's lock
// file named after it: two runs at once do not take each other's port.
const QString SIM_PORT = QStringLiteral("COM5");
const QString EXPORT_FILE = QStringLiteral("Журнал МЗО-И.txt");
const QString REPORT_FILE = QStringLiteral("Отчёт МЗО-И.pdf");
// The report's page as the guide shows it, rendered from the PDF file.
constexpr int REPORT_PAGE_DPI = 80;
constexpr int WINDOW_WIDTH = 1100;
constexpr int WINDOW_HEIGHT = 700;
// Unit 1 is cancelled part-way, unit 2 falls silent part-way; then both are
// read in full, and unit 3 is absent.
constexpr int UNIT_1_EVENTS = 300;
constexpr int UNIT_2_EVENTS = 200;
// More than the monitoring's waiting-dialog threshold.
constexpr int MONITORING_BURST = 48;
// The site's logs begin on a Tuesday morning; the engineer comes a week later.
const QDateTime SITE_START(QDate(2024, 11, 5), QTime(7, 40, 12), Qt::UTC);

template <typename Widget>
Widget& as(QWidget* window)
{
    return *qobject_cast<Widget*>(window);
}

void type_and_apply(QWidget* window, const QString& text)
{
    auto& dialog = as<SelectMZOAdressDialog>(window);
    dialog.adresses->clear();
    QTest::keyClicks(dialog.adresses, text);
    dialog.btn_apply->click();
}

template <typename Widget>
Stage::Match titled_a(const QString& title)
{
    return [title](QWidget* window) { return qobject_cast<Widget*>(window) && window->windowTitle() == title; };
}

Stage::Match notice_saying(const QString& text)
{
    return [text](QWidget* window) {
        auto notice = qobject_cast<DownloadingMessageDialog*>(window);
        return notice && notice->text == text;
    };
}

class Tour {
public:
    explicit Tour(const QString& folder) : stage(folder), stage_folder(folder) {}

    QStringList run();

private:
    // The main window as the picture `name`, its port label showing SIM_PORT
    // (and an open drop-down list `popup` over it).
    void shoot_window(const QString& name, QWidget* popup = nullptr);
    void start_window();
    void reading_without_port();
    void choosing_port();
    void finding_units();
    void finding_on_a_line_without_frames();
    void cancelled_reading();
    void failed_reading();
    void full_reading();
    void line_traffic();
    void filtering();
    void summary_and_report();
    void export_and_import();
    void monitoring();
    void about();
    void help();
    void critical_error();
    void broken_message_file();
    // The filter's dates as on the day of the visit: both at "now", or (with
    // `events_span`) from the first day of the logs to "now".
    void set_filter_dates(bool events_span);

    // Clicks `button`; the scene's steps must all have run when it returns
    // (or, for actions that return at once, within a while).
    void click_through(QPushButton* button, const QString& what);
    void expect_search_result(const QString& what, const QString& picture);
    // Runs `act` on the progress dialog once its bar has reached `percent`.
    void at_progress(QWidget* window, int percent, const std::function<void(ReadingProgressDialog&)>& act);

    Stage stage;
    QString stage_folder;
    std::unique_ptr<MzoSimulator> sim;
    QString sim_port_path;
    std::optional<Session> store;
    std::unique_ptr<MainWindow> window;
    std::optional<SiteUnit> unit_1;
    // The moment of the visit: shortly after the units' latest events.
    QDateTime now;
};

QStringList Tour::run()
{
    MzoSimulator::Options options;
    sim_port_path = QDir::current().absoluteFilePath(SIM_PORT);
    options.link_path = sim_port_path;
    // At the line's real rate, so that the progress has time to show.
    options.pace = true;
    sim = std::make_unique<MzoSimulator>(options);
    unit_1.emplace(1, 1, SITE_START);
    SiteUnit unit_2(2, 2, SITE_START.addSecs(17 * 60 + 41));
    sim->add_unit(1, unit_1->log(UNIT_1_EVENTS));
    sim->add_unit(2, unit_2.log(UNIT_2_EVENTS));
    now = std::max(unit_1->last(), unit_2.last()).addSecs(47 * 60 + 5);
    sim->start();

    // The scenes build on each other: the first fault ends the tour.
    for (void (Tour::*scene)() :
         {&Tour::start_window, &Tour::reading_without_port, &Tour::choosing_port, &Tour::finding_units,
          &Tour::finding_on_a_line_without_frames,
          &Tour::cancelled_reading, &Tour::failed_reading, &Tour::full_reading, &Tour::line_traffic,
          &Tour::filtering, &Tour::summary_and_report, &Tour::export_and_import, &Tour::monitoring, &Tour::about,
          &Tour::help, &Tour::critical_error, &Tour::broken_message_file}) {
        (this->*scene)();
        if (!stage.faults.isEmpty())
            break;
    }
    if (!stage.waiting().isEmpty())
        stage.faults << QStringLiteral("steps that never ran: ") + stage.waiting().join(QStringLiteral(", "));
    window.reset();
    sim->stop();
    return stage.faults;
}

void Tour::start_window()
{
    store.emplace(get_session());
    create_tables(*store);
    window = std::make_unique<MainWindow>(*store, load_startup_dictionaries());
    // Shorter pauses after a failed attempt and between quiet polls than the
    // program's keep the tour short; no picture shows them.
    using namespace std::chrono_literals;
    WorkerTiming timing;
    timing.attempt_pause = 200ms;
    timing.quiet_poll_pause = 300ms;
    window->jobs().set_worker_timing(timing);
    const FileChooser::Ask export_file = [](QWidget*, const QString& caption, const QString&, const QString&) {
        return caption == QStringLiteral("Сохранить отчёт") ? QDir::current().absoluteFilePath(REPORT_FILE)
                                                             : EXPORT_FILE;
    };
    window->set_file_chooser({export_file, export_file});
    window->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    set_filter_dates(false);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        stage.faults << QStringLiteral("the main window was not shown");
    QApplication::processEvents();
    stage.shoot(window.get(), QStringLiteral("main-window-empty"));
}

void Tour::set_filter_dates(bool events_span)
{
    const MainWindowUi& ui = window->widgets();
    const QDateTime local_now(now.date(), now.time());
    ui.filter_datetime_from->setDateTime(events_span ? QDateTime(SITE_START.date(), QTime(0, 0)) : local_now);
    ui.filter_datetime_to->setDateTime(local_now);
}

void Tour::shoot_window(const QString& name, QWidget* popup)
{
    QLabel* port = window->widgets().label_current_port;
    const QString real = port->text();
    port->setText(QString(real).replace(sim_port_path, SIM_PORT));
    stage.shoot(window.get(), name, popup);
    port->setText(real);
}

void Tour::click_through(QPushButton* button, const QString& what)
{
    button->click();
    stage.wait_until([this] { return stage.waiting().isEmpty(); }, what);
}

void Tour::at_progress(QWidget* window, int percent, const std::function<void(ReadingProgressDialog&)>& act)
{
    auto& dialog = as<ReadingProgressDialog>(window);
    auto poll = new QTimer(&dialog);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, &dialog, [poll, &dialog, percent, act] {
        if (dialog.progressbar->value() < percent)
            return;
        poll->deleteLater();
        poll->stop();
        act(dialog);
    });
    poll->start();
}

void Tour::reading_without_port()
{
    stage.expect(QStringLiteral("addresses without a port"), is_a<SelectMZOAdressDialog>(),
                 [](QWidget* w) { type_and_apply(w, QStringLiteral("1")); });
    stage.expect(QStringLiteral("no port box"), box_saying(QStringLiteral("Выберите порт")), [this](QWidget* w) {
        stage.shoot(w, QStringLiteral("no-port"));
        w->close();
    });
    click_through(window->widgets().btn_start_reading, QStringLiteral("reading without a port"));
}

void Tour::choosing_port()
{
    stage.expect(QStringLiteral("port dialog"), is_a<SelectPortDialog>(), [this](QWidget* w) {
        auto& dialog = as<SelectPortDialog>(w);
        dialog.combobox_ports->clear();
        dialog.combobox_ports->addItems(
            {NO_PORT_SELECTED, QStringLiteral("COM1"), QStringLiteral("COM3") + PORT_BUSY_SUFFIX, SIM_PORT});
        dialog.combobox_ports->setCurrentText(SIM_PORT);
        dialog.checkbox_remember_port->setChecked(true);
        stage.shoot(w, QStringLiteral("select-port"));
        dialog.combobox_ports->setItemText(dialog.combobox_ports->currentIndex(), sim_port_path);
        dialog.btn_ok->click();
    });
    click_through(window->widgets().btn_select_port, QStringLiteral("the port choice"));
}

// "Найти" on the line of units 1 and 2, with a device of another type at
// address 9 (it answers the scan's type request with 12; the reading never
// asks it), then "Отмена": nothing is read.
void Tour::finding_units()
{
    sim->add_unit(9, SiteUnit(9, 9, SITE_START).log(1));
    sim->update_faults(9, [](UnitFaults& faults) {
        faults.wrong_type_reads = 1;
        faults.wrong_type_value = 12;
    });
    expect_search_result(QStringLiteral("addresses to find"), QStringLiteral("address-scan"));
    click_through(window->widgets().btn_start_reading, QStringLiteral("the scan of the line"));
}

// The address dialog, once it comes: "Найти", and once the search's result
// shows, the picture `picture`; then "Отмена".
void Tour::expect_search_result(const QString& what, const QString& picture)
{
    stage.expect(what, is_a<SelectMZOAdressDialog>(), [this, picture](QWidget* w) {
        auto& dialog = as<SelectMZOAdressDialog>(w);
        dialog.btn_find->click();
        auto poll = new QTimer(&dialog);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, &dialog, [this, poll, &dialog, picture] {
            if (!dialog.label_scan_found->isVisible())
                return;
            poll->deleteLater();
            poll->stop();
            stage.shoot(&dialog, picture);
            dialog.btn_cancel->click();
        });
        poll->start();
    });
}

// "Найти" on a line with A and B swapped: the units' bytes arrive inverted,
// no valid reply comes, the addresses that sent bytes are asked again and
// listed, and what the line carries is named; then "Отмена".
void Tour::finding_on_a_line_without_frames()
{
    LineFaults swapped;
    swapped.swapped_wires = true;
    sim->set_line_faults(swapped);
    expect_search_result(QStringLiteral("addresses to find on a line without frames"),
                         QStringLiteral("address-scan-line"));
    click_through(window->widgets().btn_start_reading, QStringLiteral("the scan of a line without frames"));
    sim->set_line_faults({});
}

void Tour::cancelled_reading()
{
    stage.expect(QStringLiteral("addresses of the cancelled run"), is_a<SelectMZOAdressDialog>(),
                 [](QWidget* w) { type_and_apply(w, QStringLiteral("1")); });
    stage.expect(QStringLiteral("progress to cancel"), is_a<ReadingProgressDialog>(), [this](QWidget* w) {
        at_progress(w, 15, [](ReadingProgressDialog& dialog) { dialog.btn_cancel->click(); });
    });
    stage.expect_at_once(QStringLiteral("cancelling notice"), is_a<CancelingMZOReadingDialog>(),
                         [this](QWidget* w) { stage.shoot(w, QStringLiteral("cancel-reading")); });
    stage.expect(QStringLiteral("stopped unit"), titled_a<SuccessReadingSingleMZODialog>(QStringLiteral("Чтение прекращено")),
                 [this](QWidget* w) {
                     stage.shoot(w, QStringLiteral("reading-stopped"));
                     as<SuccessReadingSingleMZODialog>(w).btn_ok->click();
                 });
    stage.expect(QStringLiteral("results of the cancelled run"), is_a<SuccessReadingMultipleDialog>(),
                 [](QWidget* w) { as<SuccessReadingMultipleDialog>(w).btn_ok->click(); });
    click_through(window->widgets().btn_start_reading, QStringLiteral("the cancelled run"));
}

// A single unit that falls silent part-way: the error box (a run of several
// units shows the failure only in its results).
void Tour::failed_reading()
{
    UnitFaults falls_silent;
    falls_silent.packets_before_silence = 10;
    sim->set_faults(2, falls_silent);
    stage.expect(QStringLiteral("addresses of the failed run"), is_a<SelectMZOAdressDialog>(),
                 [](QWidget* w) { type_and_apply(w, QStringLiteral("2")); });
    stage.expect(QStringLiteral("progress of the failing unit"), is_a<ReadingProgressDialog>(), [](QWidget*) {});
    stage.expect(QStringLiteral("failing unit stopped"),
                 titled_a<SuccessReadingSingleMZODialog>(QStringLiteral("Чтение прекращено")),
                 [](QWidget* w) { as<SuccessReadingSingleMZODialog>(w).btn_ok->click(); });
    stage.expect(QStringLiteral("failure box"), box_saying(QStringLiteral("МЗО-И не отвечает")), [this](QWidget* w) {
        stage.shoot(w, QStringLiteral("reading-error"));
        w->close();
    });
    stage.expect(QStringLiteral("results of the failed run"), is_a<SuccessReadingMultipleDialog>(),
                 [](QWidget* w) { as<SuccessReadingMultipleDialog>(w).btn_ok->click(); });
    click_through(window->widgets().btn_start_reading, QStringLiteral("the failed run"));
    sim->clear_faults(2);
}

void Tour::full_reading()
{
    stage.expect(QStringLiteral("addresses of the full run"), is_a<SelectMZOAdressDialog>(), [this](QWidget* w) {
        stage.expect(QStringLiteral("address out of range"), box_saying(QStringLiteral("от 1 до 40")),
                     [this](QWidget* box) {
                         stage.shoot(box, QStringLiteral("address-refusal"));
                         box->close();
                     });
        type_and_apply(w, QStringLiteral("41"));
        auto& dialog = as<SelectMZOAdressDialog>(w);
        dialog.adresses->clear();
        QTest::keyClicks(dialog.adresses, QStringLiteral("1-3"));
        stage.shoot(w, QStringLiteral("select-address"));
        dialog.btn_apply->click();
    });
    stage.expect(QStringLiteral("progress of unit 1"), is_a<ReadingProgressDialog>(), [this](QWidget* w) {
        at_progress(w, 40, [this](ReadingProgressDialog& dialog) { stage.shoot(&dialog, QStringLiteral("reading-progress")); });
    });
    stage.expect(QStringLiteral("unit 1 read"), titled_a<SuccessReadingSingleMZODialog>(QStringLiteral("Успешно")),
                 [this](QWidget* w) {
                     stage.shoot(w, QStringLiteral("reading-success"));
                     as<SuccessReadingSingleMZODialog>(w).btn_ok->click();
                 });
    stage.expect(QStringLiteral("progress of unit 2"), is_a<ReadingProgressDialog>(), [](QWidget*) {});
    stage.expect(QStringLiteral("unit 2 read"), titled_a<SuccessReadingSingleMZODialog>(QStringLiteral("Успешно")),
                 [](QWidget* w) { as<SuccessReadingSingleMZODialog>(w).btn_ok->click(); });
    stage.expect(QStringLiteral("progress of unit 3"), is_a<ReadingProgressDialog>(), [](QWidget*) {});
    stage.expect(QStringLiteral("unit 3 absent"), titled_a<SuccessReadingSingleMZODialog>(QStringLiteral("Чтение прекращено")),
                 [](QWidget* w) { as<SuccessReadingSingleMZODialog>(w).btn_ok->click(); });
    stage.expect(QStringLiteral("results of the full run"), is_a<SuccessReadingMultipleDialog>(), [this](QWidget* w) {
        stage.shoot(w, QStringLiteral("reading-results"));
        as<SuccessReadingMultipleDialog>(w).btn_ok->click();
    });
    click_through(window->widgets().btn_start_reading, QStringLiteral("the full run"));
    set_filter_dates(true);
    window->widgets().table->scrollToTop();
    QApplication::processEvents();
    shoot_window(QStringLiteral("main-window"));
}

// "Обмен с устройствами" after the full run: its last lines are unit 2's
// last count and unit 3's unanswered identification.
void Tour::line_traffic()
{
    stage.expect(QStringLiteral("line traffic"), is_a<LineTrafficWindow>(), [this](QWidget* w) {
        auto& traffic = as<LineTrafficWindow>(w);
        traffic.resize(WINDOW_WIDTH, 420);
        traffic.take_new_exchanges();
        traffic.text_traffic->moveCursor(QTextCursor::End);
        traffic.text_traffic->ensureCursorVisible();
        QApplication::processEvents();
        stage.shoot(w, QStringLiteral("line-traffic"));
        w->close();
    });
    window->findChild<QAction*>(QStringLiteral("action_line_traffic"))->trigger();
    stage.wait_until([this] { return stage.waiting().isEmpty(); }, QStringLiteral("the line traffic"));
}

void Tour::filtering()
{
    const MainWindowUi& ui = window->widgets();
    // The codes' list, open: each code with its description, as stored.
    ui.checkbox_event_code->setChecked(true);
    ui.filter_event_code->showPopup();
    stage.wait_until([] { return QApplication::activePopupWidget() != nullptr; }, QStringLiteral("the codes' list"));
    QApplication::processEvents();
    shoot_window(QStringLiteral("filter-codes"), QApplication::activePopupWidget());
    ui.filter_event_code->hidePopup();
    ui.checkbox_event_code->setChecked(false);

    ui.checkbox_channel->setChecked(true);
    ui.filter_channel->setText(QStringLiteral("1"));
    ui.btn_filter->click();
    QApplication::processEvents();
    shoot_window(QStringLiteral("filter"));

    ui.filter_channel->setText(QStringLiteral("99999999999999999999"));
    stage.expect(QStringLiteral("filter refusal"), box_saying(QStringLiteral("«Канал»")), [this](QWidget* w) {
        stage.shoot(w, QStringLiteral("filter-error"));
        w->close();
    });
    click_through(ui.btn_filter, QStringLiteral("the filter refusal"));
    ui.checkbox_channel->setChecked(false);
    ui.filter_channel->clear();
    ui.btn_filter->click();
}

// The summary in the table's place, then the report: its progress, its
// box, and its first page rendered from the file by pdftoppm (poppler-utils).
void Tour::summary_and_report()
{
    const MainWindowUi& ui = window->widgets();
    ui.btn_summary->click();
    QApplication::processEvents();
    shoot_window(QStringLiteral("summary"));
    ui.btn_summary->click();

    stage.expect(QStringLiteral("report progress"), is_a<ReportProgressDialog>(), [this](QWidget* w) {
        stage.shoot(w, QStringLiteral("report-progress"));
    });
    stage.expect(QStringLiteral("report done"), box_saying(QStringLiteral("успешно создан")), [](QWidget* w) {
        w->close();
    });
    // The report names the port as the pictures do.
    const QString real_port = window->jobs().port();
    window->jobs().set_port(QString(real_port).replace(sim_port_path, SIM_PORT));
    click_through(ui.btn_report, QStringLiteral("the report"));
    window->jobs().set_port(real_port);

    const QString prefix = QDir(stage_folder).filePath(QStringLiteral("report-page"));
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(REPORT_PAGE_DPI),
                                              QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                              QStringLiteral("1"), QStringLiteral("-singlefile"), REPORT_FILE, prefix});
    if (!render.waitForFinished(60000) || render.exitStatus() != QProcess::NormalExit || render.exitCode() != 0)
        stage.faults << QStringLiteral("pdftoppm did not render the report: ") +
                            QString::fromUtf8(render.readAllStandardError()) + render.errorString();
    else
        stage.saved << prefix + QStringLiteral(".png");
}

void Tour::export_and_import()
{
    stage.expect(QStringLiteral("export done"), box_saying(QStringLiteral("успешно создан")), [this](QWidget* w) {
        stage.shoot(w, QStringLiteral("export-done"));
        w->close();
    });
    click_through(window->widgets().btn_save_to_file, QStringLiteral("the export"));

    stage.expect_at_once(QStringLiteral("import notice"),
                         notice_saying(QStringLiteral("Подождите, идет загрузка данных из файла")),
                         [this](QWidget* w) { stage.shoot(w, QStringLiteral("import-waiting")); });
    stage.expect(QStringLiteral("import done"), box_saying(QStringLiteral("успешно загружены")), [this](QWidget* w) {
        stage.shoot(w, QStringLiteral("import-done"));
        w->close();
    });
    click_through(window->widgets().btn_download_from_file, QStringLiteral("the import"));
}

void Tour::monitoring()
{
    const MainWindowUi& ui = window->widgets();
    QAbstractItemModel* rows = ui.table->model();
    sim->clear_requests();
    ui.btn_monitoring->click();
    stage.wait_until([this] { return !sim->requests_to(sim::COUNT_REGISTER).empty(); },
                     QStringLiteral("monitoring's first poll"));

    stage.expect_at_once(QStringLiteral("monitoring notice"),
                         notice_saying(QStringLiteral("Подождите, идет чтение новых событий")),
                         [this](QWidget* w) { stage.shoot(w, QStringLiteral("monitoring-waiting")); });
    const int before = rows->rowCount();
    // A burst, seconds apart, soon after the visit began (a zone under test).
    unit_1->resume_at(now.addSecs(95));
    for (int i = 0; i < MONITORING_BURST; ++i)
        sim->append_event(1, unit_1->next(25));
    stage.wait_until([&] { return rows->rowCount() == before + MONITORING_BURST && stage.waiting().isEmpty(); },
                     QStringLiteral("the monitored events"));
    // Let the waiting notice close before the picture; the burst re-sorts
    // the table, newest first.
    stage.wait_until([] { return QApplication::activeModalWidget() == nullptr; }, QStringLiteral("the notice's end"));
    ui.table->scrollToTop();
    QApplication::processEvents();
    shoot_window(QStringLiteral("monitoring"));

    stage.expect(QStringLiteral("addresses while monitoring"), is_a<SelectMZOAdressDialog>(),
                 [](QWidget* w) { type_and_apply(w, QStringLiteral("1")); });
    stage.expect(QStringLiteral("reading refused while monitoring"), box_saying(QStringLiteral("Остановите мониторинг")),
                 [this](QWidget* w) {
                     stage.shoot(w, QStringLiteral("monitoring-refusal"));
                     w->close();
                 });
    click_through(ui.btn_start_reading, QStringLiteral("reading while monitoring"));
    ui.btn_monitoring->click();
}

void Tour::about()
{
    stage.expect(QStringLiteral("About"), is_a<AboutProgramDialog>(), [this](QWidget* w) {
        stage.shoot(w, QStringLiteral("about"));
        w->close();
    });
    window->findChild<QAction*>(QStringLiteral("action_about"))->trigger();
    stage.wait_until([this] { return stage.waiting().isEmpty(); }, QStringLiteral("About"));
}

// The help window beside the main one, at the guide's start, sized as on a
// 1366×768 laptop screen beside the main window.
void Tour::help()
{
    HelpDialog dialog(QStringLiteral(MZO_SOURCE_DIR "/docs/") + USER_GUIDE_FILE_NAME, window.get());
    dialog.resize(900, 640);
    stage.expect(QStringLiteral("help window"), is_a<HelpDialog>(), [this](QWidget* w) {
        stage.shoot(w, QStringLiteral("help"));
        w->close();
    });
    dialog.show();
    stage.wait_until([this] { return stage.waiting().isEmpty(); }, QStringLiteral("the help window"));
}

// The box as the program's handler shows it, with the report of a failure
// that SQLite might give; shown, not run, since its end quits the program.
void Tour::critical_error()
{
    const QString report =
        failure_text(std::make_exception_ptr(std::runtime_error("disk I/O error")), FailureAudience::report);
    QMessageBox box(QMessageBox::Critical, CRITICAL_ERROR_TITLE, CRITICAL_ERROR_TEXT + report);
    stage.expect(QStringLiteral("critical error box"), titled(CRITICAL_ERROR_TITLE), [this](QWidget* w) {
        stage.shoot(w, QStringLiteral("critical-error"));
        w->close();
    });
    box.show();
    stage.wait_until([this] { return stage.waiting().isEmpty(); }, QStringLiteral("the critical error box"));
}

// A second window started in a folder whose message file has a bad line: its
// check shows the box and the window is not built further.
void Tour::broken_message_file()
{
    const QString folder = QDir::current().filePath(QStringLiteral("broken"));
    QDir().mkpath(folder + QStringLiteral("/messages"));
    for (const QString& file : {PVN_MESSAGES_FILE, MZO_MESSAGES_FILE})
        QFile::copy(file, QDir(folder).filePath(file));
    QFile mzo(QDir(folder).filePath(MZO_MESSAGES_FILE));
    if (mzo.open(QIODevice::Append))
        mzo.write("1O5 red Ошибка связи\n");
    mzo.close();

    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    stage.expect(QStringLiteral("message file box"), box_saying(QStringLiteral("Устраните ошибку")), [this](QWidget* w) {
        stage.shoot(w, QStringLiteral("message-files-error"));
        w->close();
    });
    MainWindow second(*store, load_startup_dictionaries());
    QDir::setCurrent(previous);
}

}  // namespace

QStringList take_guide_pictures(const QString& folder)
{
    return Tour(folder).run();
}
