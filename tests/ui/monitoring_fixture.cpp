/*
 * Runs a main window against a simulated unit and deals with the modal dialogs that would
 * otherwise block a test. SetUp creates the simulator, lists its port and starts it;
 * monitoring_window then shows the window and hands it the timing and the port. The helpers read
 * the window's widgets, its worker threads and the simulator's request log. ModalWatch works
 * alongside through an application-wide event filter, which notes waiting dialogs, and a timer,
 * which closes message boxes.
 */
#include "monitoring_fixture.h"

#include "device/ports.h"
#include "support/linked_unit.h"
#include "support/table_rows.h"
#include "ui/dialogs/downloading_message_dialog.h"
#include "workers/worker_thread.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace std::chrono_literals;

const WorkerTiming FAST_TIMING{50ms, 100ms};

ModalWatch::ModalWatch()
{
    // Installed on the application object, the filter sees the events of every widget, so dialogs
    // need not be known in advance.
    qApp->installEventFilter(this);
    poll_.setInterval(5);
    // The timer keeps firing inside a message box's own modal loop, which is how a box gets closed
    // while the code that opened it is still waiting.
    connect(&poll_, &QTimer::timeout, this, [this] { answer_box(); });
    poll_.start();
}

ModalWatch::~ModalWatch()
{
    qApp->removeEventFilter(this);
}

bool ModalWatch::waiting_dialog_visible()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<DownloadingMessageDialog*>(widget) && widget->isVisible())
            return true;
    return false;
}

bool ModalWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* dialog = qobject_cast<DownloadingMessageDialog*>(watched)) {
            waiting_dialogs << dialog->windowTitle() + QStringLiteral(": ") + dialog->text;
            if (on_waiting_dialog) {
                // The dialog may be closed or deleted before the zero timer fires; the guarded
                // pointer then turns null and the callback is skipped.
                QPointer<DownloadingMessageDialog> shown(dialog);
                QTimer::singleShot(0, this, [this, shown] {
                    if (shown && shown->isVisible())
                        on_waiting_dialog(*shown);
                });
            }
        }
    }
    // The filter only observes: returning true would keep the event from its receiver.
    return false;
}

void ModalWatch::answer_box()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    // Recorded before the box closes, since closing it may let the waiting code go on and change
    // which dialogs are visible.
    boxes << Box{box->windowTitle(), box->text(), waiting_dialog_visible()};
    box->close();
}

void MonitoringWindowTest::SetUp()
{
    WindowTest::SetUp();
    // The simulator must exist before its port name can be read, and the port is listed before the
    // unit starts answering.
    simulator.emplace(linked_unit_options(workdir));
    port = simulator->port_name();
    // The link is the one extra port the system lists, so that a failure's
    // port classification finds it while it exists.
    listed_port.emplace(EXTRA_PORTS_ENV, port.toLocal8Bit());
    simulator->start();
}

void MonitoringWindowTest::TearDown()
{
    // The window's workers end before the unit goes.
    window.reset();
    simulator.reset();
    listed_port.reset();
}

MainWindow& MonitoringWindowTest::monitoring_window(const WorkerTiming& timing)
{
    MainWindow& w = show_window();
    w.jobs().set_worker_timing(timing);
    choose_port(w, port);
    return w;
}

void MonitoringWindowTest::choose_port(MainWindow& w, const QString& port_text)
{
    w.jobs().set_port(port_text);
}

void MonitoringWindowTest::press(QPushButton* button)
{
    button->click();
}

int MonitoringWindowTest::table_rows() const
{
    return window->widgets().table->model()->rowCount();
}

QList<qint64> MonitoringWindowTest::numbers_shown() const
{
    return first_column_numbers(*window->widgets().table->model());
}

bool MonitoringWindowTest::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    // Events are processed while waiting, so the window's timers and signals go on working; the
    // result is false if the condition still fails at the timeout.
    return QTest::qWaitFor(condition, int(timeout.count()));
}

bool MonitoringWindowTest::monitoring_shown_running() const
{
    return window->widgets().btn_monitoring->text() == QStringLiteral("Остановить мониторинг") &&
           window->widgets().label_monitoring_process_in_progress->text() ==
               QStringLiteral("Идет процесс мониторинга");
}

bool MonitoringWindowTest::no_worker_threads() const
{
    return window->findChildren<WorkerThread*>().isEmpty();
}

int MonitoringWindowTest::worker_threads_on_line() const
{
    int running = 0;
    for (WorkerThread* owner : window->findChildren<WorkerThread*>())
        if (owner->is_running() && !owner->wait(0))
            ++running;
    return running;
}

bool MonitoringWindowTest::port_free() const
{
    // Once the link is gone, the terminal behind it is checked instead, so a worker still holding
    // it is noticed.
    return port_is_usable(QFileInfo::exists(port) ? port : simulator->slave_path());
}

std::size_t MonitoringWindowTest::requests_to(int start_register) const
{
    return simulator->requests_to(start_register).size();
}
