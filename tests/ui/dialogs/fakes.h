#pragma once
// Stand-ins for the main window's side of the dialogs' interfaces: they
// record what the dialogs ask for.
#include "ui/dialogs/reading_progress_dialog.h"
#include "ui/dialogs/select_mzo_adress_dialog.h"

#include <QList>
#include <QStringList>

#include <functional>

class RecordingStarter : public ReadingRunStarter {
public:
    void start_reading_all_mzo(const QList<int>& adresses) override
    {
        calls << adresses;
        if (on_start)
            on_start();
    }

    QList<QList<int>> calls;
    std::function<void()> on_start;
};

class RecordingProgressParent : public ReadingProgressParent {
public:
    void cancel_current_reading_worker() override { steps << QStringLiteral("worker"); }
    void set_mzo_reading_canceled() override { steps << QStringLiteral("run"); }
    void exec_cancelling_reading_process_dialog() override
    {
        steps << QStringLiteral("cancelling");
        if (on_cancelling)
            on_cancelling();
    }
    void close_reading_progress_modal_dialog() override { steps << QStringLiteral("close"); }

    QStringList steps;
    std::function<void()> on_cancelling;
};
