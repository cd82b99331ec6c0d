#pragma once
// A window whose actions are answered by a DialogAnswerer, with the activity
// log in the working directory and short worker pauses.
#include "dialog_answerer.h"
#include "log/logs_configs.h"
#include "support/file_contents.h"
#include "window_fixture.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <chrono>

class ReadingWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        config_logs(workdir.file(QStringLiteral("logs")));
    }

    MainWindow& make_reading_window()
    {
        MainWindow& w = make_window();
        using namespace std::chrono_literals;
        WorkerTiming fast;
        fast.attempt_pause = 20ms;
        fast.quiet_poll_pause = 50ms;
        w.jobs().set_worker_timing(fast);
        return w;
    }

    // Sets the port label as a port choice would.
    void choose_port(const QString& port)
    {
        window->jobs().set_port(port);
    }

    // "Считать" with `text` typed into the address dialog; returns when the
    // run (or its refusal) is over.
    void read(const QString& text)
    {
        answerer.on_adresses = [text](SelectMZOAdressDialog& dialog) { type_adresses_and_apply(dialog, text); };
        window->widgets().btn_start_reading->click();
    }

    // The log's records so far, each as "[LEVEL] - message".
    QStringList log_records() const { return ::log_records(workdir.file(QStringLiteral("logs/mzo.log"))); }

    DialogAnswerer answerer;
};
