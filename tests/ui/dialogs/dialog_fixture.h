#pragma once
// Shared by the dialog tests: a temporary working directory with the
// run-time files, a log in it, and small helpers for shown dialogs.
#include "logs_configs.h"
#include "support/temp_workdir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class DialogTest : public ::testing::Test {
protected:
    DialogTest() { config_logs(workdir.file(QStringLiteral("logs"))); }

    // The log's records so far, each as "[LEVEL] - message".
    QStringList log_records() const
    {
        QFile file(workdir.file(QStringLiteral("logs/mzo.log")));
        QStringList records;
        if (!file.open(QIODevice::ReadOnly))
            return records;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts)) {
            const int start = line.indexOf(QStringLiteral(" - ["));
            if (start >= 0)
                records << line.mid(start + 3).chopped(1);
        }
        return records;
    }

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
