// gtest main for tests without widgets: an event loop for queued signals and
// timers, and `Event` registered for queued connections.
#include <gtest/gtest.h>

#include "core/models.h"
#include "support/archive_folder.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // No test writes into the user's own archive.
    const TestArchiveFolder archive;
    qRegisterMetaType<Event>("Event");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
