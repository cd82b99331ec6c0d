// mzo_window_driver: the program's own start-up (run_program) with a stand-in
// for the user, for tests that must watch the whole process end. Once the
// main window shows, it presses "Начать мониторинг" (the window's port is the
// one remembered in sqlite.db), waits until the table holds
// MZO_DRIVER_ROWS rows and MZO_DRIVER_CLOSE_DELAY_MS more milliseconds, and
// closes the window, as the user's click on the window's close button would.
//
// Standard output, one line each: "started", "closing <ms>", "exiting <ms>"
// (a monotonic clock, after run_program has returned), or "error: <text>".
#include "ui/main_window.h"
#include "ui/startup.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <cstdio>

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

// The user: one step per tick, in the event loop of whatever dialog is open.
class UserStandIn : public QObject {
public:
    explicit UserStandIn(QObject* parent) : QObject(parent)
    {
        rows_wanted_ = setting("MZO_DRIVER_ROWS", 0);
        close_delay_ms_ = setting("MZO_DRIVER_CLOSE_DELAY_MS", 0);
        tick_.setInterval(10);
        connect(&tick_, &QTimer::timeout, this, [this] { step(); });
        tick_.start();
        clock_.start();
    }

private:
    void step()
    {
        const qint64 elapsed_ms = clock_.elapsed();
        MainWindow* window = shown_main_window();
        if (!window) {
            if (elapsed_ms > GIVE_UP_AFTER_MS)
                finish(nullptr, QStringLiteral("error: no main window"));
            return;
        }
        const MainWindowUi& ui = window->widgets();
        if (!started_) {
            started_ = true;
            ui.btn_monitoring->click();
            if (ui.label_monitoring_process_in_progress->text() != QStringLiteral("Идет процесс мониторинга")) {
                finish(window, QStringLiteral("error: monitoring did not start (port label \"%1\")")
                                   .arg(ui.label_current_port->text()));
                return;
            }
            say(QStringLiteral("started"));
            return;
        }
        if (rows_reached_at_ms_ < 0 && ui.table->model()->rowCount() >= rows_wanted_)
            rows_reached_at_ms_ = elapsed_ms;
        if (rows_reached_at_ms_ >= 0 && elapsed_ms - rows_reached_at_ms_ >= close_delay_ms_)
            finish(window, QStringLiteral("closing %1").arg(monotonic_ms()));
        else if (elapsed_ms > GIVE_UP_AFTER_MS)
            finish(window, QStringLiteral("error: %1 rows, not %2").arg(ui.table->model()->rowCount()).arg(rows_wanted_));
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
    int rows_wanted_ = 0;
    int close_delay_ms_ = 0;
    QElapsedTimer clock_;
    qint64 rows_reached_at_ms_ = -1;
    bool started_ = false;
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
