#pragma once
// The whole of mzo-read after the application object exists: arguments,
// activity log, then a scan of the line or a reading run into a store and
// its export. Returns the exit status (exit_status.h).
#include <QStringList>

class Console;

// `arguments` without the program's name.
int run_mzo_read(const QStringList& arguments, Console& console);
