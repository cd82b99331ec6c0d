#pragma once
// A main window with the simulated unit on a pseudo-terminal as its port, and
// a watch that answers the window's message boxes and notes its waiting dialogs.
#include "simulator.h"
#include "support/environment_variable.h"
#include "window_fixture.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class DownloadingMessageDialog;
class QPushButton;

// Worker pauses for tests: 50 ms between attempts, 100 ms between quiet polls.
extern const WorkerTiming FAST_TIMING;

// Answers every message box as soon as it is the active modal window (from
// inside its modal loop) and records it; records every waiting dialog shown.
class ModalWatch : public QObject {
public:
    struct Box {
        QString title;
        QString text;
        bool waiting_dialog_open = false;  // a waiting dialog was still visible
    };

    ModalWatch();
    ~ModalWatch() override;

    QList<Box> boxes;
    QStringList waiting_dialogs;  // "title: text" of each waiting dialog shown
    // Runs from inside each waiting dialog's loop, once it is shown.
    std::function<void(DownloadingMessageDialog&)> on_waiting_dialog;

    static bool waiting_dialog_visible();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answer_box();
    QTimer poll_;
};

class MonitoringWindowTest : public WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window shown, its pauses shortened, the simulated unit's port chosen.
    MainWindow& monitoring_window(const WorkerTiming& timing = FAST_TIMING);
    void choose_port(MainWindow& w, const QString& port);

    static void press(QPushButton* button);
    int table_rows() const;
    // The "№" of every row, top to bottom.
    QList<qint64> numbers_shown() const;
    // Waits (letting the window run) until `condition` holds.
    static bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
    bool monitoring_shown_running() const;
    // The window owns no worker thread any more (all released and deleted).
    bool no_worker_threads() const;
    // Worker threads of the window that have started and not ended.
    int worker_threads_on_line() const;
    // The port can be opened now: no worker holds it.
    bool port_free() const;
    // Every request the unit has received to the given register.
    std::size_t requests_to(int start_register) const;

    std::optional<MzoSimulator> simulator;
    QString port;
    std::optional<EnvironmentVariable> listed_port;
};
