#pragma once
// Writes of the store in the user-interface thread. A failure the user can
// deal with (another program holds "sqlite.db", the disk is full, the file
// may only be read) is told in a box and the program goes on; a restart
// would not help until the cause is dealt with.
#include "store/store_failures.h"

#include <QString>

#include <chrono>
#include <functional>

class QWidget;

// How long a write in the user-interface thread waits for a lock held by
// another connection. Our own workers hold the lock for a packet's commit,
// well below this; a lock held longer belongs to another program, and the
// window is not frozen waiting for it.
inline constexpr std::chrono::milliseconds WINDOW_BUSY_TIMEOUT{250};

// Runs `write`. A DatabaseError whose cause the user can deal with is logged
// at ERROR with SQLite's own text and shown in a warning box titled "Ошибка"
// (owned by `parent`, which may be null) that names the cause and what to do,
// followed by `then`;
// false is returned then and nothing else happens. Any other failure
// propagates to the caller (in the end to the critical-error handler).
bool write_store(QWidget* parent, const QString& store_path, const std::function<void()>& write,
                 const QString& then = THEN_RETRY);
