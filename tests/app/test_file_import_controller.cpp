// The import as a controller, without a window: a real export file into a
// real store. Its rows are one batch with explicit bounds whatever the end;
// a failed import leaves the store as it was; a start while an import runs
// is refused.
#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "app/file_import.h"
#include "app_fixture.h"
#include "store/crud.h"
#include "support/events.h"

namespace {

class FileImportControllerTest : public ControllerTest {
protected:
    FileImportControllerTest()
    {
        using F = FileImportController;
        QObject::connect(&file_import, &F::import_started, [this] { announced << QStringLiteral("import_started"); });
        QObject::connect(&file_import, &F::new_table_row, [this] { announced << QStringLiteral("row"); });
        QObject::connect(&file_import, &F::succeeded,
                         [this](const QString& file) { announced << "succeeded(" + file + ")"; });
        QObject::connect(&file_import, &F::failed, [this] { announced << QStringLiteral("failed"); });
        QObject::connect(&file_import, &F::import_ended, [this] { announced << QStringLiteral("import_ended"); });
        QObject::connect(&file_import, &F::released, [this] { announced << QStringLiteral("released"); });
    }

    // One import, until its worker is released.
    void import(const QString& file)
    {
        announced.clear();
        ASSERT_TRUE(file_import.start(file, DB_FILE_NAME));
        ASSERT_TRUE(wait_until([this] { return announced.contains(QStringLiteral("released")); }));
        EXPECT_TRUE(file_import.is_idle());
    }

    const QString three_events = source_path(QStringLiteral("tests/data/export_three_events.txt"));
    FileImportController file_import{unacknowledged};
};

// The import's rows are one batch with explicit bounds, whether it ends
// well or not; a failed import leaves the store as it was.
TEST_F(FileImportControllerTest, TheRowsOfAnImportAreOneBatch)
{
    workdir.write_file(QStringLiteral("bad.txt"), QByteArray("header\nnot an event\n"));
    const struct {
        const char* name;
        QString file;
        QStringList expected;
        qint64 stored;
    } cases[] = {
        {"a whole file", three_events,
         {"import_started", "row", "row", "row", "succeeded(" + three_events + ")", "import_ended", "released"}, 3},
        {"a bad line", workdir.file(QStringLiteral("bad.txt")),
         {"import_started", "failed", "import_ended", "released"}, 3},
        {"no such file", workdir.file(QStringLiteral("missing.txt")),
         {"import_started", "failed", "import_ended", "released"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        import(c.file);
        EXPECT_EQ(announced, c.expected);
        EXPECT_EQ(stored_events().size(), c.stored);
    }
}

// A successful import replaces every stored event, also those of a packet
// whose acknowledgement failed: that packet is no longer held as stored.
TEST_F(FileImportControllerTest, ASuccessReplacesTheStoreAndForgetsUnacknowledgedPackets)
{
    DecodedEvent stored;
    stored.number = 9;
    stored.date_time = at(2021, 3, 1, 8, 0, 0);
    stored.event_code = 3;
    {
        Session store = open_store();
        Event event;
        event.number = stored.number;
        event.date_time = stored.date_time;
        event.event_code = stored.event_code;
        insert_events(store, {event, event});
    }
    unacknowledged->remember(1, {stored});
    ASSERT_EQ(unacknowledged->stored_already(1, {stored}), 1);

    import(three_events);
    EXPECT_EQ(numbers_of(stored_events()), (QList<qint64>{1, 70000, -5}));
    EXPECT_EQ(unacknowledged->stored_already(1, {stored}), 0) << "the store no longer holds the packet";
}

// The previous import must have ended: a second start meanwhile is refused,
// says so, and the first import's batch is the only one.
TEST_F(FileImportControllerTest, AStartWhileAnImportRunsIsRefused)
{
    announced.clear();
    EXPECT_TRUE(file_import.start(three_events, DB_FILE_NAME));
    EXPECT_EQ(file_import.state(), FileImportController::State::importing);
    EXPECT_FALSE(file_import.start(workdir.file(QStringLiteral("missing.txt")), DB_FILE_NAME));
    ASSERT_TRUE(wait_until([this] { return announced.contains(QStringLiteral("released")); }));
    EXPECT_EQ(announced.count(QStringLiteral("import_started")), 1);
    EXPECT_TRUE(announced.contains("succeeded(" + three_events + ")")) << announced.join(", ").toStdString();
    EXPECT_FALSE(announced.contains(QStringLiteral("failed")));
    EXPECT_EQ(stored_events().size(), 3);

    // Once released, the next import starts.
    import(three_events);
    EXPECT_EQ(announced.count(QStringLiteral("import_started")), 1);
}

}  // namespace

#endif  // Q_OS_UNIX
