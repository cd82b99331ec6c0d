// Export to and import from the tab-separated file: the writer and the reader
// against a real sqlite.db and real files in a temporary working directory
// (with the program's message files), and the import worker run as the
// window runs it.
#include "core/events_codes.h"
#include "core/export_file.h"
#include "log/logs_configs.h"
#include "store/crud.h"
#include "support/events.h"
#include "support/export_lines.h"
#include "support/file_contents.h"
#include "support/permission_bits.h"
#include "support/qt_printers.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"
#include "workers/downloading_from_file_worker.h"
#include "workers/file_exchange.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The line break and the space after it are part of the record, so a cause is searched for right
// behind this prefix; log_text() turns CR LF into LF to let it match on Windows too.
const QString WARNING_RECORD = QStringLiteral("[WARNING] - Ошибка чтения данных из файла. Код ошибки: \n ");

const QByteArray HEADER = EXPORT_HEADER.toUtf8();

// The ids a store holds after being refilled from empty: one_to(3) is 1, 2, 3, and one_to(0) is an
// empty list, which fits an import without rows.
QList<qint64> one_to(int count)
{
    QList<qint64> ids;
    for (int id = 1; id <= count; ++id)
        ids.append(id);
    return ids;
}

// The worker's signals, in the order they arrive, as "name(args)".
class Recorder {
public:
    // Each connection names context_ as its receiver. A worker run in the test's thread therefore
    // calls these lambdas directly, while one moved to another thread queues them here, and they
    // run once this thread handles events. Either way the lists are touched from one thread.
    explicit Recorder(DownloadingFromFileWorker& worker)
    {
        using W = DownloadingFromFileWorker;
        QObject::connect(&worker, &W::total_events_count, &context_,
                         [this](int count) { sequence << QStringLiteral("total_events_count(%1)").arg(count); });
        QObject::connect(&worker, &W::new_table_row, &context_, [this](const Event& event) {
            sequence << QStringLiteral("new_table_row(%1)").arg(event.number);
            rows << event;
        });
        QObject::connect(&worker, &W::exit_thread_after_finish, &context_, [this](const QString& filename) {
            sequence << QStringLiteral("exit_thread_after_finish(%1)").arg(filename);
        });
        QObject::connect(&worker, &W::downloading_error, &context_, [this](bool error) {
            sequence << QStringLiteral("downloading_error(%1)").arg(error ? "true" : "false");
        });
    }

    QStringList sequence;
    QList<Event> rows;

private:
    // Declared last, so it is destroyed first, which cuts the connections before the lists that
    // the lambdas write to are gone.
    QObject context_;  // lives in the test's thread
};

// What a complete import emits: for numbers 1 and 2, total_events_count(2), new_table_row(1),
// new_table_row(2), then exit_thread_after_finish with the file's name. With no numbers, the count
// of 0 and the finish remain.
QStringList success_sequence(const QList<qint64>& numbers, const QString& filename)
{
    QStringList expected{QStringLiteral("total_events_count(%1)").arg(numbers.size())};
    for (qint64 number : numbers)
        expected << QStringLiteral("new_table_row(%1)").arg(number);
    expected << QStringLiteral("exit_thread_after_finish(%1)").arg(filename);
    return expected;
}

class FileExchange : public ::testing::Test {
protected:
    // Runs after the members below are built, so the temporary directory already exists when the
    // log is pointed into it.
    FileExchange() { config_logs(workdir.file(QStringLiteral("logs"))); }

    QByteArray log_bytes() const { return read_bytes(workdir.file(QStringLiteral("logs/mzo.log"))); }
    // The log from byte `from` on, with Unix line ends (Windows writes CR LF
    // at a message's line break too).
    QString log_text(int from = 0) const
    {
        // The cut is made in bytes, before decoding, because callers pass a byte size taken from
        // log_bytes(). Cyrillic letters take two bytes each in UTF-8, so the same offset in the
        // decoded text would land too far on.
        return QString::fromUtf8(log_bytes().mid(from)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }

    // The events stored before an import, which a failed import must keep.
    void store_earlier_events()
    {
        // Clearing first lets ids start at 1 again, so events 901 and 902 have ids 1 and 2 each
        // time this is called. The tests rely on both pairs to tell a kept store from a replaced
        // one. The message files must still be present, since the codes are read from them here.
        clear_events_db(session);
        DecodedEvent e;
        e.date_time = at(2022, 1, 1, 0, 0, 0);
        e.event_code = 2;
        e.number = 901;
        // The list holds a copy of e, so changing the number afterwards gives the second event
        // without touching the first.
        QList<DecodedEvent> events{e};
        e.number = 902;
        events << e;
        save_events_to_db(session, get_codes_dictionary(), events);
    }

    // Declared before session, so the directory is there when the store opens and the session is
    // closed before the directory's own destructor runs.
    TempWorkdir workdir;
    Session session = open_store();
    QObject session_context;  // receives signals in this thread
};

}  // namespace

TEST_F(FileExchange, ExportedBytesOfAKnownSetMatchTheFixture)
{
    Event fire;
    fire.number = 1;
    fire.date_time = at(2023, 5, 1, 9, 8, 7);
    fire.mzo = 1;
    fire.pvn = 2;
    fire.au = 3;
    fire.channel = 4;
    fire.event_code = 3;
    fire.description = QStringLiteral("Пожар");
    Event no_description;
    no_description.number = 70000;
    no_description.date_time = at(2024, 12, 31, 23, 59, 59);
    no_description.mzo = 40;
    no_description.au = 17;
    no_description.channel = 2;
    no_description.event_code = 148;
    // 4294967295 is 2^32 - 1, more than a signed 32-bit integer holds, so a narrowing on the way
    // through the store or into the file would show up as a different number.
    no_description.addit_param = 4294967295;
    Event negative;
    negative.number = -5;
    negative.date_time = at(2000, 1, 1, 0, 0, 0);
    negative.pvn = 1;
    negative.event_code = 101;
    negative.addit_param = -1;
    negative.description = QStringLiteral("Норма МЗО");
    insert_events(session, {fire, no_description, negative});

    const QString target = workdir.file(QStringLiteral("Журнал МЗО-И.txt"));
    write_data_to_file(target, session);
    // Comparing bytes rather than decoded text also pins down the encoding, the tabs and the line
    // ends.
    EXPECT_EQ(read_bytes(target), read_bytes(source_path(QStringLiteral("tests/data/export_three_events.txt"))));

    clear_events_db(session);
    // Written over the file with three events, so this also shows that the earlier content is
    // replaced and not left behind the header.
    write_data_to_file(target, session);
    EXPECT_EQ(read_bytes(target), HEADER + "\r\n") << "an empty store gives the header only";
}

TEST_F(FileExchange, FailedWriteLeavesTheEarlierFileAndNoLeftovers)
{
    store_earlier_events();
    const QString target = workdir.file(QStringLiteral("out.txt"));
    workdir.write_file(QStringLiteral("out.txt"), "earlier export");
    const QString folder = workdir.file(QStringLiteral("folder.txt"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // Taken after the earlier export and the folder are made, so that a difference at the end can
    // come from nothing but the failed writes.
    const QStringList entries_before = QDir(workdir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // Two targets that cannot be opened as files: one in a folder that does not exist, one that is
    // itself a folder. The folder must still be a folder afterwards.
    EXPECT_THROW(write_data_to_file(workdir.file(QStringLiteral("no-such-folder/out.txt")), session), ExportFileError);
    EXPECT_THROW(write_data_to_file(folder, session), ExportFileError);
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // The listing fails after part of the file has been written.
    char* error = nullptr;
    // Id 2 is the second of the two earlier events, so the first row can still be read and written
    // before the listing meets a date it cannot parse. The change is made in plain SQL because it
    // has to put in a value that is not a date.
    ASSERT_EQ(sqlite3_exec(session.handle(), "UPDATE event SET date_time = 'вчера' WHERE id = 2", nullptr, nullptr,
                           &error),
              SQLITE_OK);
    try {
        write_data_to_file(target, session);
        ADD_FAILURE() << "an unreadable stored event was exported";
    } catch (const DatabaseError& e) {
        // The error has to name the column, so that the unreadable value can be found.
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("date_time"), -1) << e.what();
    }
    EXPECT_EQ(read_bytes(target), "earlier export");
    EXPECT_EQ(QDir(workdir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries_before)
        << "no temporary file is left beside the target";
}

// A folder that allows no new files, holding a file that may be written: no
// temporary file can be made beside that file, so it is written directly.
TEST_F(FileExchange, ExportIntoAFolderThatAllowsNoNewFilesWritesTheFileItself)
{
    store_earlier_events();
    const QString through_temporary = workdir.file(QStringLiteral("elsewhere.txt"));
    // The same events exported into an ordinary folder give the bytes that the direct write below
    // has to match.
    write_data_to_file(through_temporary, session);

    const QString folder = workdir.file(QStringLiteral("closed"));
    workdir.write_file(QStringLiteral("closed/out.txt"), "earlier export");
    workdir.write_file(QStringLiteral("closed/read-only.txt"), "earlier export");
    const auto read_only = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto executable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(folder + QStringLiteral("/read-only.txt"), read_only));
    ASSERT_TRUE(QFile::setPermissions(folder, read_only | executable));
    // Gives the folder its write permission back however the test ends, by a failed ASSERT or by
    // GTEST_SKIP as well, since both return early. As a local it is destroyed before the fixture's
    // workdir, which could not empty a closed folder.
    struct Reopen {
        ~Reopen() { QFile::setPermissions(folder, QFile::WriteOwner | QFile::ReadOwner | QFile::ExeOwner); }
        QString folder;
    } reopen_at_end{folder};
    const PermissionBitsEnforced bits;
    // Tries the condition itself instead of guessing from the platform or the user: if a new file
    // can be made here despite the permissions, the case under test cannot arise and the test is
    // skipped.
    QFile probe(folder + QStringLiteral("/probe.txt"));
    if (probe.open(QIODevice::WriteOnly))
        GTEST_SKIP() << "a folder without write permission takes new files here";
    // Listed after the probe, so the comparisons below would notice a temporary file or a
    // half-made target.
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    write_data_to_file(folder + QStringLiteral("/out.txt"), session);
    EXPECT_EQ(read_bytes(folder + QStringLiteral("/out.txt")), read_bytes(through_temporary));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);

    // Neither way open: a new file, or a file that may not be written.
    for (const QString& name : {QStringLiteral("new.txt"), QStringLiteral("read-only.txt")}) {
        SCOPED_TRACE(name.toStdString());
        // new.txt would have to be created in the closed folder, and read-only.txt exists but
        // refuses writing, so neither the temporary file nor the direct write can work. Both must
        // fail with the text that names the target.
        const QString target = folder + QLatin1Char('/') + name;
        try {
            write_data_to_file(target, session);
            ADD_FAILURE() << "written";
        } catch (const ExportFileError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("не удаётся создать файл ") + target))
                << e.what();
        }
    }
    EXPECT_EQ(read_bytes(folder + QStringLiteral("/read-only.txt")), "earlier export");
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
}

TEST_F(FileExchange, ImportFilesAgainstTheOutcome)
{
    const QByteArray crlf = "\r\n";
    const QByteArray good = HEADER + crlf + export_line(1) + crlf + export_line(2) + crlf;
    // The lowest 64-bit number is written as a subtraction because 9223372036854775808 does not
    // fit a signed literal. The unit's number " +7 " has a sign and spaces around it and must be
    // read as 7.
    const QByteArray at_limits =
        HEADER + crlf +
        export_line(-9223372036854775807 - 1, " +7 ", "3", "2023.05.01 10:00:00", "9223372036854775807") + crlf;
    QTextCodec* cp1251 = QTextCodec::codecForName("Windows-1251");
    ASSERT_NE(cp1251, nullptr);
    // A null failure marks a case that must succeed, and then imported holds the numbers expected
    // in the store. Otherwise failure is the start of the logged cause and imported is not looked
    // at.
    struct Case {
        const char* name;
        QByteArray bytes;
        QList<qint64> imported;  // the numbers stored afterwards, when it succeeds
        const char* failure;     // else the failure's text in the WARNING record
    };
    const Case cases[] = {
        {"empty file", "", {}, nullptr},
        {"header only", HEADER + crlf, {}, nullptr},
        {"CR LF", good, {1, 2}, nullptr},
        {"final line end missing", HEADER + crlf + export_line(1) + crlf + export_line(2), {1, 2}, nullptr},
        {"LF only", HEADER + "\n" + export_line(1) + "\n" + export_line(2) + "\n", {1, 2}, nullptr},
        {"CR only", HEADER + "\r" + export_line(1) + "\r" + export_line(2) + "\r", {1, 2}, nullptr},
        {"byte-order mark", "\xEF\xBB\xBF" + good, {1, 2}, nullptr},
        {"first line not a header, never examined", export_line(7, "не число") + crlf + export_line(1) + crlf, {1}, nullptr},
        {"header of a later layout", HEADER + "\tЗона" + crlf + export_line(1) + crlf, {},
         "строка 1: в заголовке другие поля (№, Дата и время,"},
        {"more than eleven fields", HEADER + crlf + export_line(1) + "\tещё\tполя" + crlf, {1}, nullptr},
        {"numbers at the limits, sign and spaces", at_limits, {-9223372036854775807 - 1}, nullptr},
        {"empty line after the header", HEADER + crlf + crlf + export_line(1) + crlf, {}, "строка 2: в строке мало полей (1,"},
        {"empty line at the end", good + crlf, {}, "строка 4: в строке мало полей (1,"},
        {"nine fields", HEADER + crlf + "1\t2023.05.01 10:00:00\t\t\t1\t2\t3\t4\t3\t" + crlf, {},
         "строка 2: в строке мало полей (9,"},
        {"bad number", good + export_line(3, "x1") + crlf, {}, "строка 4: поле 4 («МЗО-И») не является целым числом: «x1»"},
        {"trailing garbage", good + export_line(3, "12abc") + crlf, {}, "строка 4: поле 4 («МЗО-И») не является целым"},
        {"number too large", good + export_line(3, "1", "3", "2023.05.01 10:00:00", "9223372036854775808") + crlf, {},
         "строка 4: поле 9 («Доп. параметр»): число «9223372036854775808» вне допустимого диапазона"},
        {"bad date", good + export_line(3, "1", "3", "2023.02.30 10:00:00") + crlf, {},
         "строка 4: поле 1 («Дата и время») не является датой и временем"},
        {"unknown code on the last line", good + export_line(3, "1", "999") + crlf, {},
         "строка 4: поле 8 («Код события»): код события 999 отсутствует в файлах сообщений"},
        {"Cyrillic Windows code page, as a spreadsheet saves it", cp1251->fromUnicode(QString::fromUtf8(good)),
         {1, 2}, nullptr},
        {"invalid UTF-8 in a description", good + export_line(3) + "\xD0" + crlf, {}, "строка 4: текст не в кодировке UTF-8"},
    };
    const QString path = workdir.file(QStringLiteral("import.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored for every case, because a successful import before it has replaced the store's
        // contents.
        store_earlier_events();
        workdir.write_file(QStringLiteral("import.txt"), c.bytes);
        // (The log stays open, which Windows does not let a file be removed in.)
        const int log_start = log_bytes().size();

        DownloadingFromFileWorker worker(path, DB_FILE_NAME);
        Recorder recorder(worker);
        worker.run();  // in this thread: the signals arrive directly

        const QList<Event> stored = get_all_events(session);
        if (!c.failure) {
            EXPECT_EQ(recorder.sequence, success_sequence(c.imported, path));
            EXPECT_EQ(numbers_of(stored), c.imported);
            // The ids start from 1 again, so the import replaces the earlier events rather than
            // adding to them. With an empty file or a bare header the store ends up empty.
            EXPECT_EQ(ids_of(stored), one_to(c.imported.size()));
            EXPECT_NE(log_text(log_start).indexOf(QStringLiteral("[INFO] - Данные из файла %1 успешно загружены").arg(path)),
                      -1);
        } else {
            // The error is the one signal sent, even when the bad line is the last: no count and
            // no row goes out before the whole file has been accepted.
            EXPECT_EQ(recorder.sequence, QStringList{QStringLiteral("downloading_error(true)")});
            EXPECT_EQ(numbers_of(stored), (QList<qint64>{901, 902})) << "the earlier events are kept";
            EXPECT_EQ(ids_of(stored), (QList<qint64>{1, 2}));
            EXPECT_NE(log_text(log_start).indexOf(WARNING_RECORD + QString::fromUtf8(c.failure)), -1)
                << log_text(log_start).toStdString();
        }
    }
    // The loop has left another case's file behind, so the limits are imported once more to look
    // at the stored fields. EXPECT is used since ASSERT returns without a value, which a lambda
    // returning an Event does not allow; value(0) gives a default Event if nothing was stored.
    const Event limits = [&] {
        store_earlier_events();
        workdir.write_file(QStringLiteral("import.txt"), at_limits);
        EXPECT_TRUE(read_data_from_file(path, session));
        return get_all_events(session).value(0);
    }();
    EXPECT_EQ(limits.channel, 4);
    EXPECT_EQ(limits.mzo, 7);
    EXPECT_EQ(limits.addit_param, 9223372036854775807);
}

TEST_F(FileExchange, MissingFileOrMessageFilesFailTheImportAndKeepTheStore)
{
    store_earlier_events();
    const QString missing = workdir.file(QStringLiteral("нет такого.txt"));
    {
        DownloadingFromFileWorker worker(missing, DB_FILE_NAME);
        Recorder recorder(worker);
        worker.run();
        EXPECT_EQ(recorder.sequence, QStringList{QStringLiteral("downloading_error(true)")});
        EXPECT_NE(log_text().indexOf(WARNING_RECORD + QStringLiteral("не удаётся открыть файл ") + missing), -1);
    }
    workdir.write_file(QStringLiteral("import.txt"), HEADER + "\r\n" + export_line(1) + "\r\n");
    // Must come after store_earlier_events(), which reads the message files itself. The import
    // file is good, so the missing message file is the one thing that can fail this run.
    ASSERT_TRUE(QFile::remove(workdir.file(MZO_MESSAGES_FILE)));
    {
        DownloadingFromFileWorker worker(workdir.file(QStringLiteral("import.txt")), DB_FILE_NAME);
        Recorder recorder(worker);
        worker.run();
        EXPECT_EQ(recorder.sequence, QStringList{QStringLiteral("downloading_error(true)")});
        EXPECT_NE(log_text().indexOf(WARNING_RECORD + QStringLiteral("Отсутствует файл ") + MZO_MESSAGES_FILE), -1)
            << "the error kind's message is the failure's text";
    }
    // One check at the end covers both failed runs, as either of them could have disturbed the
    // store.
    EXPECT_EQ(numbers_of(get_all_events(session)), (QList<qint64>{901, 902}));
}

TEST_F(FileExchange, RoundTripThroughTheWorkerInItsThread)
{
    // More rows than the worker lets wait in this thread's queue at once.
    const CodesDictionary codes = get_codes_dictionary();
    const QList<qint64> code_list = codes.keys();
    QList<DecodedEvent> events;
    for (int i = 0; i < 2600; ++i) {
        DecodedEvent e;
        // Mixes negative, zero and large numbers: i = 0 gives 0, i = 7 gives -7, and i = 8 gives
        // 800024.
        e.number = i % 7 == 0 ? -i : qint64(i) * 100003;
        // The day stays within 1 to 28, so it is valid in every month. For i = 2599 this is
        // 2024-08-24 07:19:13.
        e.date_time = at(2020 + i % 5, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60);
        e.mzo = i % 41;
        e.pvn = i % 17;
        e.au = i % 33;
        e.channel = i % 9;
        e.event_code = code_list[i % code_list.size()];
        e.addit_param = i == 5 ? 9223372036854775807 : qint64(i) * 65537;
        events.append(e);
    }
    clear_events_db(session);
    save_events_to_db(session, codes, events);
    // The expected values, read before the three extra events are added further down; the file is
    // written from the same contents.
    const QList<Event> exported = get_all_events(session);
    const QString path = workdir.file(QStringLiteral("round trip.txt"));
    write_data_to_file(path, session);

    // Descriptions come from the message files as they are at the import.
    QFile mzo_messages(workdir.file(MZO_MESSAGES_FILE));
    ASSERT_TRUE(mzo_messages.open(QIODevice::Append));
    mzo_messages.write("148 white Описание, изменённое после экспорта\n");
    mzo_messages.close();
    const CodesDictionary fresh = get_codes_dictionary();
    // If the appended line did not change the description of code 148, the comparison at the end
    // could not tell fresh descriptions from the ones in the file.
    ASSERT_NE(fresh.value(148).first, codes.value(148).first);
    // These three are in the store but not in the file, so the import has to remove them and
    // number its own rows from 1 again.
    save_events_to_db(session, codes, events.mid(0, 3));  // ids go on past the earlier ones

    auto worker = std::make_unique<DownloadingFromFileWorker>(path, DB_FILE_NAME);
    Recorder recorder(*worker);
    QThread thread;
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, worker.get(), &DownloadingFromFileWorker::run);
    // Slots run in the order they were connected, so quit() is reached after run() has returned.
    // Swapping the two connections would break that order.
    QObject::connect(&thread, &QThread::started, worker.get(), [&thread] { thread.quit(); });  // after run
    thread.start();
    // Waits while handling events, because the rows are delivered through this thread's queue and
    // the worker holds back when too many are waiting. A blocking thread.wait() would stop the
    // deliveries and with them the worker.
    EXPECT_TRUE(QTest::qWaitFor([&thread] { return thread.isFinished(); }, 60000));
    // Delivers signals still queued when the thread finished; without it the recorded sequence
    // could lack its last entries.
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(recorder.sequence, success_sequence(numbers_of(exported), path));
    const QList<Event> imported = get_all_events(session);
    ASSERT_EQ(imported.size(), exported.size());
    EXPECT_EQ(ids_of(imported), one_to(exported.size()));
    // The sizes were asserted equal above, so i is valid in both lists. ASSERT stops at the first
    // differing row instead of reporting thousands.
    for (int i = 0; i < imported.size(); ++i) {
        const Event& a = exported[i];
        const Event& b = imported[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(b.number, a.number);
        ASSERT_EQ(b.date_time, a.date_time);
        ASSERT_EQ(b.mzo, a.mzo);
        ASSERT_EQ(b.pvn, a.pvn);
        ASSERT_EQ(b.au, a.au);
        ASSERT_EQ(b.channel, a.channel);
        ASSERT_EQ(b.event_code, a.event_code);
        ASSERT_EQ(b.addit_param, a.addit_param);
        // Compared with the dictionary read after the change, not with the exported event: the
        // description column of the file is not what gets stored.
        ASSERT_EQ(b.description, fresh.value(b.event_code).first);
        // The row sent to the window has to carry the id under which the event was stored, not
        // just the fields from the file.
        ASSERT_EQ(recorder.rows[i].id, b.id);
        ASSERT_EQ(recorder.rows[i].description, b.description);
    }
}

// Cancels at three moments: before the first line, after the commit while rows are sent in the
// same thread, and while rows are crossing between threads. In none of them may the finish or the
// error signal follow.
TEST_F(FileExchange, ACancelledImportEndsWithoutSignals)
{
    const QString path = workdir.file(QStringLiteral("import.txt"));
    workdir.write_file(QStringLiteral("import.txt"), HEADER + "\r\n" + export_line(1) + "\r\n" + export_line(2) + "\r\n");

    store_earlier_events();
    {
        DownloadingFromFileWorker worker(path, DB_FILE_NAME);
        Recorder recorder(worker);
        worker.is_canceled = true;  // the window closes before the first line
        worker.run();
        EXPECT_TRUE(recorder.sequence.isEmpty()) << recorder.sequence.join(' ').toStdString();
        EXPECT_EQ(numbers_of(get_all_events(session)), (QList<qint64>{901, 902})) << "nothing of the file is stored";
        EXPECT_NE(log_text().indexOf(QStringLiteral("[INFO] - Загрузка данных из файла %1 отменена").arg(path)), -1);
    }
    {
        DownloadingFromFileWorker worker(path, DB_FILE_NAME);
        Recorder recorder(worker);
        // Connected after the recorder, so row 1 is recorded before the flag is set. The lambda
        // runs inside the emission, and the worker must notice the flag before it sends row 2.
        QObject::connect(&worker, &DownloadingFromFileWorker::new_table_row, &worker,
                         [&worker] { worker.is_canceled = true; });  // closes while the rows arrive
        worker.run();
        EXPECT_EQ(recorder.sequence, (QStringList{QStringLiteral("total_events_count(2)"),
                                                  QStringLiteral("new_table_row(1)")}));
        EXPECT_EQ(numbers_of(get_all_events(session)), (QList<qint64>{1, 2})) << "the commit had been made";
    }
    {
        // In its own thread, with rows arriving a batch at a time.
        workdir.write_file(QStringLiteral("import.txt"), numbered_export_file(2500));
        auto worker = std::make_unique<DownloadingFromFileWorker>(path, DB_FILE_NAME);
        Recorder recorder(*worker);
        // The context object lives in the test's thread, so the flag is set when row 5 is
        // delivered here, by which time the worker may be well ahead with its sending.
        QObject::connect(worker.get(), &DownloadingFromFileWorker::new_table_row, &session_context,
                         [&worker](const Event& event) {
                             if (event.number == 5)
                                 worker->is_canceled = true;
                         });
        QThread thread;
        worker->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, worker.get(), &DownloadingFromFileWorker::run);
        QObject::connect(&thread, &QThread::started, worker.get(), [&thread] { thread.quit(); });
        thread.start();
        EXPECT_TRUE(QTest::qWaitFor([&thread] { return thread.isFinished(); }, 60000));
        // Rows still queued would be delivered by this call, so the count of 6 below shows that
        // rows sent ahead of the cancellation do not reach the window.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(recorder.sequence.size(), 6) << "the count, then rows 1 to 5 only";
        EXPECT_EQ(recorder.sequence.last(), QStringLiteral("new_table_row(5)"));
    }
}

TEST_F(FileExchange, WhileTheImportIsOpenReadersAnswerAndAWaitingWriterGoesOnAfterItsCommit)
{
    store_earlier_events();
    workdir.write_file(QStringLiteral("import.txt"), numbered_export_file(3000));

    // Two more sessions on the same database play the window and the monitoring worker, while the
    // fixture's session does the import. Separate ones are needed because a session would see its
    // own uncommitted changes.
    Session window = get_session();
    Session monitoring = get_session();
    // The predicate stays true, so the packet's save keeps waiting for the lock instead of giving
    // up with a busy error.
    monitoring.wait_while_busy([] { return true; });
    DecodedEvent packet_event;
    packet_event.number = 5000;
    packet_event.date_time = at(2024, 6, 1, 12, 0, 0);
    packet_event.event_code = 148;
    QList<Event> packet;
    QString packet_failure;
    std::thread monitoring_thread;
    qint64 count_during_import = -1;
    int lines = 0;
    const bool done = read_data_from_file(workdir.file(QStringLiteral("import.txt")), session, [&] {
        if (++lines == 2000) {
            // An exception that leaves a std::thread ends the whole process, so a failure is
            // caught and kept as text for the test to report.
            monitoring_thread = std::thread([&] {
                try {
                    packet = save_events_to_db(monitoring, get_codes_dictionary(), {packet_event});
                } catch (const std::exception& e) {
                    packet_failure = QString::fromUtf8(e.what());
                }
            });
            std::this_thread::sleep_for(300ms);  // the packet now waits for the import's lock
            // Read from inside the import's callback, so an answer at all shows that the reader is
            // not blocked. The count must be the 2 earlier events, not the uncommitted rows.
            count_during_import = count_events(window);
        }
        // False lets the import go on; it is the callback's way of saying that nobody has
        // cancelled.
        return false;
    });
    // Joined before packet and packet_failure are read, as the thread writes both.
    monitoring_thread.join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(packet_failure.isEmpty()) << packet_failure.toStdString();
    EXPECT_EQ(count_during_import, 2) << "the window's count answers with the earlier events";
    ASSERT_EQ(packet.size(), 1);
    // The import fills ids 1 to 3000, so the next is 3001. Stored before the import, the packet
    // would have followed the two earlier events as id 3 and been replaced with them.
    EXPECT_EQ(packet.first().id, 3001) << "the packet is stored after the import's commit";
    EXPECT_EQ(count_events(window), 3001);
}
