#pragma once
// The archive of readings in a temporary folder of the test program's own
// (MZO_ARCHIVE_DIR), for the program and every process it starts, unless the
// caller has named one: no test writes into the user's documents folder.
#include "support/environment_variable.h"

#include <QTemporaryDir>

#include <optional>

class TestArchiveFolder {
public:
    TestArchiveFolder();

private:
    QTemporaryDir folder_;
    std::optional<EnvironmentVariable> variable_;
};
