#pragma once
// mzo-read run as a real child process, its output read back.
#include <QString>
#include <QStringList>

struct MzoReadRun {
    int status = -1;  // the exit status; -1 when it did not end normally
    QString out;      // standard output, UTF-8
    QString err;      // standard error stream, UTF-8
};

// Runs the program named by MZO_READ_PROGRAM in `workdir` with `arguments`
// and waits (bounded generously) for its end; no terminal, no display.
MzoReadRun run_mzo_read(const QString& workdir, const QStringList& arguments);
