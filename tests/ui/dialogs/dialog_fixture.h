#pragma once
// Shared by the dialog tests: a temporary working directory with the
// run-time files, a log in it, and small helpers for shown dialogs.
#include "log/logs_configs.h"
#include "support/file_contents.h"
#include "support/qt_printers.h"
#include "support/temp_workdir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

class DialogTest : public ::testing::Test {
protected:
    DialogTest() { config_logs(workdir.file(QStringLiteral("logs"))); }

    // The log's records so far, each as "[LEVEL] - message".
    QStringList log_records() const { return ::log_records(workdir.file(QStringLiteral("logs/mzo.log"))); }

    TempWorkdir workdir;
};

// Shows the dialog as the user would see it, active and laid out.
inline void show_active(QWidget& dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::processEvents();
}

// A key press as the user makes it: delivered to the focused widget, from
// where an unhandled key goes on to the dialog.
inline void press_key(QWidget& dialog, Qt::Key key)
{
    QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    QTest::keyClick(target, key);
    QApplication::processEvents();
}
