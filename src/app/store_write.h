#pragma once
// A write of the store whose failure the user can deal with (another program
// holds the file, the disk is full, the file may only be read) becomes a
// sentence for the user; a restart would not help until the cause is dealt with.
#include "store/store_failures.h"

#include <QString>

#include <functional>
#include <optional>

// Runs `write`. A DatabaseError whose cause the user can deal with is logged
// at ERROR with SQLite's own text and returned as the advice for the user
// (what to do with the store at `store_path`, followed by `then`). Any other
// failure propagates.
std::optional<QString> store_write_failure(const QString& store_path, const std::function<void()>& write,
                                           const QString& then = THEN_RETRY);
