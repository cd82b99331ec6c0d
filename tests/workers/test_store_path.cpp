// The store's path comes from the session its owner opened; a device worker
// that was given none stores nothing, rather than into a temporary database
// that SQLite would make of an empty path, and tells the user its reading
// failed.
#include "core/events_codes.h"
#include "support/qt_printers.h"
#include "support/temp_workdir.h"
#include "workers/failure_text.h"
#include "workers/reading_worker.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(StorePath, AReadingWorkerWithoutAStorePathFailsBeforeItAsksTheUnit)
{
    TempWorkdir workdir;
    const QStringList entries_before = QDir(workdir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // No port of that name exists: a worker that went on would fail there instead.
    ReadingMZOWorker worker(QStringLiteral("no-such-port"), 1, std::make_shared<const CodesDictionary>(), QString());
    QStringList seen;
    QObject::connect(&worker, &ReadingMZOWorker::tx_rx, [&seen](const QString&) { seen << QStringLiteral("tx_rx"); });
    QObject::connect(&worker, &ReadingMZOWorker::unit_failure_cause,
                     [&seen](int, const QString& cause) { seen << QStringLiteral("cause: ") + cause; });
    QObject::connect(&worker, &ReadingMZOWorker::mzo_reading_result,
                     [&seen](int, const QString& status) { seen << QStringLiteral("status: ") + status; });
    QObject::connect(&worker, &ReadingMZOWorker::reading_error,
                     [&seen](const QString& message) { seen << QStringLiteral("error: ") + message; });

    worker.run();

    EXPECT_EQ(seen, (QStringList{"cause: the worker was given no store path", "status: " + READING_STATUS_ERROR,
                                 "error: " + UNEXPECTED_ERROR_MSG}));
    EXPECT_EQ(QDir(workdir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries_before);
}

}  // namespace
