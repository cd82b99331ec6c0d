// mzo_window_driver: the program's own start-up (run_program) with a stand-in
// for the user, for tests that must watch the whole process: its end, or what
// a kill leaves behind. Once the main window shows, the stand-in does what
// MZO_DRIVER_ACTION names (the window's port is the one remembered in
// sqlite.db):
//   monitor (default)  presses "Начать мониторинг";
//   read               presses "Считать" and applies MZO_DRIVER_ADRESSES
//                      (default "1") in the address dialog;
//   import             presses "Загрузить из файла" and picks MZO_DRIVER_FILE
//                      in Qt's own open dialog;
//   monitor_then_read  presses "Начать мониторинг"; once the file
//                      MZO_DRIVER_STOP_FILE exists, presses "Остановить
//                      мониторинг" and then "Считать", as read does;
//   start              nothing: reports what the window shows and closes it.
// With MZO_DRIVER_FAIL_IN set, a failure is thrown in the user-interface
// thread (from an event of its own, as a slot's failure) once the dialog it
// names is shown: "reading" the progress dialog, "result" a unit's result
// dialog, "waiting" a waiting dialog (the import's, or the wait for a
// stopped monitoring worker).
// It closes the window, as the user's click on its close button would, once
// the table holds MZO_DRIVER_ROWS rows and MZO_DRIVER_CLOSE_DELAY_MS more
// milliseconds have passed, or once the file MZO_DRIVER_CLOSE_FILE exists
// (whichever of the two is set; neither for read and import: the test ends
// the process itself).
//
// Standard output, one line each: "started", "reading" (the progress dialog
// is up), "importing" (the waiting dialog is up), "shown rows=<n> stored=<n>
// port=<label>", "box <title>: <text>" (every message box, answered with its
// default button), "failing <ms>", "closing <ms>", "exiting <ms>" (a monotonic
// clock; exiting after run_program has returned), or "error: <text>".
#include "ui/dialogs/downloading_message_dialog.h"
#include "ui/dialogs/reading_progress_dialog.h"
#include "ui/dialogs/select_mzo_adress_dialog.h"
#include "ui/dialogs/success_reading_single_mzo_dialog.h"
#include "ui/main_window.h"
#include "ui/startup.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int GIVE_UP_AFTER_MS = 30000;

qint64 monotonic_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void say(const QString& line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

int setting(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

MainWindow* shown_main_window()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MainWindow*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

template <typename Widget>
bool is_shown()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<Widget*>(widget) && widget->isVisible())
            return true;
    return false;
}

// A click that may run nested modal loops (a reading run, an import) must not
// run inside the stand-in's own tick, or the tick would stop until they end.
void click_later(QPushButton* button)
{
    QTimer::singleShot(0, button, &QPushButton::click);
}

// The user: one step per tick, in the event loop of whatever dialog is open.
class UserStandIn : public QObject {
public:
    explicit UserStandIn(QObject* parent) : QObject(parent)
    {
        action_ = qEnvironmentVariable("MZO_DRIVER_ACTION", QStringLiteral("monitor"));
        rows_wanted_ = setting("MZO_DRIVER_ROWS", -1);
        close_delay_ms_ = setting("MZO_DRIVER_CLOSE_DELAY_MS", 0);
        close_file_ = qEnvironmentVariable("MZO_DRIVER_CLOSE_FILE");
        stop_file_ = qEnvironmentVariable("MZO_DRIVER_STOP_FILE");
        fail_in_ = qEnvironmentVariable("MZO_DRIVER_FAIL_IN");
        if (action_ == QStringLiteral("monitor") && rows_wanted_ < 0)
            rows_wanted_ = 0;
        tick_.setInterval(10);
        connect(&tick_, &QTimer::timeout, this, [this] { step(); });
        tick_.start();
        clock_.start();
    }

private:
    void step()
    {
        answer_message_box();
        const qint64 elapsed_ms = clock_.elapsed();
        MainWindow* window = shown_main_window();
        if (!window) {
            if (elapsed_ms > GIVE_UP_AFTER_MS)
                finish(nullptr, QStringLiteral("error: no main window"));
            return;
        }
        if (!started_) {
            started_ = true;
            start(*window);
            return;
        }
        answer_dialogs();
        stop_monitoring_when_due(*window);
        fail_when_due();
        if (close_is_due(*window, elapsed_ms))
            finish(window, QStringLiteral("closing %1").arg(monotonic_ms()));
        else if (has_close_condition() && elapsed_ms > GIVE_UP_AFTER_MS)
            finish(window, QStringLiteral("error: %1 rows, not %2")
                               .arg(window->widgets().table->model()->rowCount())
                               .arg(rows_wanted_));
    }

    void start(MainWindow& window)
    {
        const MainWindowUi& ui = window.widgets();
        if (action_ == QStringLiteral("start")) {
            say(QStringLiteral("shown rows=%1 stored=%2 port=%3")
                    .arg(ui.table->model()->rowCount())
                    .arg(window.get_count_of_logs_in_db())
                    .arg(ui.label_current_port->text()));
            finish(&window, QStringLiteral("closing %1").arg(monotonic_ms()));
        } else if (action_ == QStringLiteral("read")) {
            click_later(ui.btn_start_reading);
        } else if (action_ == QStringLiteral("import")) {
            click_later(ui.btn_download_from_file);
        } else if (action_ == QStringLiteral("monitor_then_read")) {
            ui.btn_monitoring->click();
            say(QStringLiteral("started"));
        } else {
            ui.btn_monitoring->click();
            if (ui.label_monitoring_process_in_progress->text() != QStringLiteral("Идет процесс мониторинга")) {
                finish(&window, QStringLiteral("error: monitoring did not start (port label \"%1\")")
                                    .arg(ui.label_current_port->text()));
                return;
            }
            say(QStringLiteral("started"));
        }
    }

    // The address dialog and the open dialog get their answers; the progress
    // and waiting dialogs are reported once.
    void answer_dialogs()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* adress_dialog = qobject_cast<SelectMZOAdressDialog*>(modal); adress_dialog && !answered_) {
            answered_ = true;
            adress_dialog->adresses->setText(qEnvironmentVariable("MZO_DRIVER_ADRESSES", QStringLiteral("1")));
            click_later(adress_dialog->btn_apply);
        } else if (auto* file_dialog = qobject_cast<QFileDialog*>(modal); file_dialog && !answered_) {
            answered_ = true;
            file_dialog->selectFile(QFileInfo(qEnvironmentVariable("MZO_DRIVER_FILE")).absoluteFilePath());
            // QFileDialog's own accept(), which checks the file, reached through QDialog.
            QTimer::singleShot(0, file_dialog, [file_dialog] { static_cast<QDialog*>(file_dialog)->accept(); });
        }
        if (!reported_busy_ && is_shown<ReadingProgressDialog>()) {
            reported_busy_ = true;
            say(QStringLiteral("reading"));
        } else if (!reported_busy_ && is_shown<DownloadingMessageDialog>()) {
            reported_busy_ = true;
            say(QStringLiteral("importing"));
        }
    }

    // Any message box, a critical one included, is reported and closed.
    void answer_message_box()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        say(QStringLiteral("box %1: %2").arg(box->windowTitle(), box->text().replace(QLatin1Char('\n'), QLatin1Char(' '))));
        box->close();
    }

    void stop_monitoring_when_due(MainWindow& window)
    {
        if (action_ != QStringLiteral("monitor_then_read") || stopped_ || !QFileInfo::exists(stop_file_))
            return;
        stopped_ = true;
        window.widgets().btn_monitoring->click();
        click_later(window.widgets().btn_start_reading);
    }

    // Thrown from an event of its own: the stand-in's tick goes on and
    // answers the critical box.
    void fail_when_due()
    {
        if (fail_in_.isEmpty() || failed_)
            return;
        const bool due = (fail_in_ == QStringLiteral("reading") && is_shown<ReadingProgressDialog>()) ||
                         (fail_in_ == QStringLiteral("result") && is_shown<SuccessReadingSingleMZODialog>()) ||
                         (fail_in_ == QStringLiteral("waiting") && is_shown<DownloadingMessageDialog>());
        if (!due)
            return;
        failed_ = true;
        say(QStringLiteral("failing %1").arg(monotonic_ms()));
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [] { throw std::runtime_error("сбой в потоке окна"); });
    }

    bool has_close_condition() const { return rows_wanted_ >= 0 || !close_file_.isEmpty(); }

    bool close_is_due(const MainWindow& window, qint64 elapsed_ms)
    {
        if (!close_file_.isEmpty())
            return QFileInfo::exists(close_file_);
        if (rows_wanted_ < 0)
            return false;
        if (rows_reached_at_ms_ < 0 && window.widgets().table->model()->rowCount() >= rows_wanted_)
            rows_reached_at_ms_ = elapsed_ms;
        return rows_reached_at_ms_ >= 0 && elapsed_ms - rows_reached_at_ms_ >= close_delay_ms_;
    }

    void finish(MainWindow* window, const QString& line)
    {
        tick_.stop();
        say(line);
        if (window)
            window->close();
        else
            QApplication::quit();
    }

    QTimer tick_;
    QString action_;
    int rows_wanted_ = -1;
    int close_delay_ms_ = 0;
    QString close_file_;
    QString stop_file_;
    QString fail_in_;
    bool stopped_ = false;
    bool failed_ = false;
    QElapsedTimer clock_;
    qint64 rows_reached_at_ms_ = -1;
    bool started_ = false;
    bool answered_ = false;
    bool reported_busy_ = false;
};

// Runs as the application object is built; the stand-in begins once the
// event loop turns.
void start_user_stand_in()
{
    QObject* app = QCoreApplication::instance();
    QMetaObject::invokeMethod(app, [app] { new UserStandIn(app); }, Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start_user_stand_in)

int main(int argc, char** argv)
{
    const int status = run_program(argc, argv);
    say(QStringLiteral("exiting %1").arg(monotonic_ms()));
    return status;
}
