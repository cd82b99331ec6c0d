// gtest main with a QApplication, so that widgets, queued signals and timers work.
#include <QApplication>
#include <gtest/gtest.h>

#include "db/models.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qRegisterMetaType<Event>("Event");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
