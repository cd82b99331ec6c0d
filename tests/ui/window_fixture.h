#pragma once
// A main window built in its own temporary working directory, over a fresh
// "sqlite.db", and events to store in it.
#include "core/models.h"
#include "store/session.h"
#include "support/qt_printers.h"
#include "support/temp_workdir.h"
#include "ui/main_window.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

inline const QString LOGO_FILE = QStringLiteral("logo/varden-logo.png");

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;

    MainWindow& make_window();
    // Shows the window and waits until its layout has placed the widgets.
    MainWindow& show_window();

    TempWorkdir workdir;
    std::optional<Session> store;
    std::unique_ptr<MainWindow> window;
};

// An event as a unit would report it; "yyyy.MM.dd HH:mm:ss" for the date.
Event make_event(qint64 number, const QString& date_time, qint64 event_code, qint64 mzo = 1,
                 qint64 channel = 0, qint64 addit_param = 0, const QString& description = QString());
