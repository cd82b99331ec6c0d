// gtest main with the program's application object, so that widgets, queued
// signals and timers work. No critical-error handler is installed here: a
// test that needs one installs it itself.
#include <gtest/gtest.h>

#include "core/models.h"
#include "support/archive_folder.h"
#include "support/environment_variable.h"
#include "ui/application.h"

#include <optional>

int main(int argc, char** argv)
{
    std::optional<EnvironmentVariable> platform;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        platform.emplace("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    // No test writes into the user's own archive.
    const TestArchiveFolder archive;
    qRegisterMetaType<Event>("Event");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
