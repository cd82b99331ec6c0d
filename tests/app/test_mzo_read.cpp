// mzo-read as a scheduler runs it: a child process without terminal or
// display, against simulated units on a pseudo-terminal answering at the
// real line rate, with the real worker timing.
#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "core/export_format.h"
#include "device/ports.h"
#include "simulator.h"
#include "store/crud.h"
#include "workers/workbook_reader.h"
#include "store/store_failures.h"
#include "store/store_lock.h"
#include "support/environment_variable.h"
#include "support/file_contents.h"
#include "support/linked_unit.h"
#include "support/mzo_read_process.h"
#include "support/qt_printers.h"
#include "support/temp_workdir.h"
#include "unit_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

// Pacing makes the simulated replies take as long as on a real line. The interruption test leans
// on this: its 2000-event log is still being read when the signal is sent.
MzoSimulator::Options paced(const TempWorkdir& workdir)
{
    MzoSimulator::Options options = linked_unit_options(workdir);
    options.pace = true;
    return options;
}

class MzoReadTest : public ::testing::Test {
protected:
    // The simulator runs before a test body begins. Tests add units and set faults on the running
    // line, then start the program against it.
    MzoReadTest() { sim.start(); }

    // Returns only once the program has ended, with its status and both output streams. Tests that
    // must act while a reading is under way, by a signal or by pulling the port, start a QProcess
    // themselves instead.
    MzoReadRun run(const QStringList& arguments) { return run_mzo_read(workdir.path(), arguments); }
    QString file(const QString& name) const { return workdir.file(name); }

    // Must stay declared before sim: the simulator's options are built from this directory, and
    // members are destroyed in reverse order, so the simulator goes before the directory does.
    TempWorkdir workdir;
    MzoSimulator sim{paced(workdir)};
};

// The results table's rows, spaces between cells merged, the times left out.
QStringList table_rows(const QString& out)
{
    // Only the lines between the table's header and the next empty line are kept, so progress
    // lines before it and totals after it don't count. A row "1   20 из 20   00:00:05   Успешно"
    // comes out as "1|20 из 20|t|Успешно": the single spaces inside a cell stay, as only runs of
    // two or more become a bar.
    QStringList rows;
    bool in_table = false;
    // Taken by value because replace() below changes the line in place.
    for (QString line : out.split(QLatin1Char('\n'))) {
        // The two spaces after the word tell the header from lines such as "Адрес 1: ..." and
        // "Адрес 1, линия: ...", which have one.
        if (line.startsWith(QStringLiteral("Адрес  ")))
            in_table = true;
        else if (in_table && line.isEmpty())
            break;
        else if (in_table)
            rows << line.replace(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d")), QStringLiteral("t"))
                        .replace(QRegularExpression(QStringLiteral("\\s{2,}")), QStringLiteral("|"));
    }
    return rows;
}

// One successful run is checked from all sides (table, progress lines, exported file, log), then
// further runs vary the store, the file's format and a file that can't be written. The logs hold
// 20 + 9 + 12 = 41 events, the figure expected in the total and in the file.
TEST_F(MzoReadTest, ThreeUnitsAreReadIntoTheFileAndTheDefaultStoreIsItsOwn)
{
    sim.add_unit(1, generate_log(20, 1));
    sim.add_unit(2, generate_log(9, 2));
    sim.add_unit(3, generate_log(12, 3));
    const QString log = QFileInfo(qEnvironmentVariable("MZO_READ_PROGRAM")).dir().filePath("logs/mzo.log");
    // The log may already hold records of earlier runs, so its size is noted before this one and
    // only what lies beyond it is searched later. A log that doesn't exist yet gives 0.
    const qint64 log_start = QFileInfo(log).size();
    // The address list mixes a single address, a space and a range on purpose; it must come out as
    // units 1, 2 and 3.
    const MzoReadRun read = run({"--port", sim.port_name(), "--units", "1, 2-3", "--out", file("журнал.txt")});

    EXPECT_EQ(read.status, 0) << (read.out + read.err).toStdString();
    EXPECT_EQ(table_rows(read.out), (QStringList{"1|20 из 20|t|Успешно", "2|9 из 9|t|Успешно",
                                                  "3|12 из 12|t|Успешно"}));
    EXPECT_TRUE(read.out.contains(QStringLiteral("Итого записей: 41\n")));
    // Each unit's line quality after the table: the requests the simulated
    // unit received, none failed.
    for (int adress : {1, 2, 3}) {
        // The expected figure is counted from what the simulator received, not written down as a
        // number. It has to be compared before the later runs of this test, which add requests of
        // their own to the same list.
        int requests = 0;
        for (const RequestRecord& request : sim.requests())
            requests += request.address == adress;
        EXPECT_TRUE(read.out.contains(
            QStringLiteral("Адрес %1, линия: запросов %2, сбоев 0, самый долгий ответ ").arg(adress).arg(requests)))
            << read.out.toStdString();
    }
    // Not a terminal: one line per unit, nothing redrawn.
    EXPECT_FALSE(read.out.contains(QLatin1Char('\r')));
    // With MultilineOption, ^ and $ match at each line's bounds, so the progress line has to be
    // whole and exact but may stand anywhere in the output.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Адрес 2: 9 из 9, прошло \\d\\d:\\d\\d:\\d\\d — Успешно$"),
                                   QRegularExpression::MultilineOption)
                    .match(read.out)
                    .hasMatch())
        << read.out.toStdString();
    // The colon matters: the line-quality text for the same unit has a comma after the address and
    // so isn't counted here.
    EXPECT_EQ(read.out.count(QStringLiteral("Адрес 1:")), 1);

    const QByteArray bytes = read_bytes(file("журнал.txt"));
    EXPECT_TRUE(bytes.startsWith(EXPORT_HEADER.toUtf8() + "\r\n"));
    // One line break ends the header and one ends each event, so 42 in all; a missing break after
    // the last event would show as 41.
    EXPECT_EQ(bytes.count('\n'), 1 + 41);
    EXPECT_FALSE(QFile::exists(file("sqlite.db"))) << "the window's store is never touched";

    // The window's records, in its order, in the log beside the program.
    const QString records = QString::fromUtf8(read_bytes(log).mid(log_start));
    // Each search starts where the previous record was found, so the records must come in this
    // order, though others may stand between them.
    int at = 0;
    for (const char* record :
         {"[INFO] - Старт работы программы mzo-read",
          "[INFO] - Попытка чтения журнала нескольких МЗО-И. Адреса МЗО-И: [1, 2, 3]",
          "[INFO] - База данных очищена", "[INFO] - Попытка чтения всего журнала. Адрес МЗО-И: 1",
          "[INFO] - Всего событий в журнале: 20", "[INFO] - Весь журнал МЗО-И успешно загружен",
          "[INFO] - Вычитано записей: 20.", "[INFO] - Попытка чтения всего журнала. Адрес МЗО-И: 3",
          "[INFO] - Вычитано записей: 12.", "[INFO] - Старт экспорта журнала в файл.",
          "успешно создан"}) {
        at = records.indexOf(QString::fromUtf8(record), at);
        // ASSERT, not EXPECT: after a miss the position is -1, which indexOf would take as "from
        // the last character", and the following searches would mean nothing.
        ASSERT_GE(at, 0) << record << " missing in order among:\n" << records.toStdString();
    }

    // --db names the store; a second run empties it first, as the window does.
    for (int round = 0; round < 2; ++round) {
        const MzoReadRun again = run({"--port", sim.port_name(), "--units", "3", "--out", file("3.txt"),
                                      "--db", file("свой.db")});
        EXPECT_EQ(again.status, 0) << again.err.toStdString();
        Session store(file("свой.db"));
        // Checked after both rounds. Had the second run added its 12 events to those of the first,
        // the count would be 24.
        EXPECT_EQ(count_events(store), 12);
    }
    // Both rounds wrote to the same file, so 13 lines also show that the second export replaced
    // the first and didn't append to it.
    EXPECT_EQ(read_bytes(file("3.txt")).count('\n'), 1 + 12);

    // A name ending ".xlsx": the events as a workbook, the header first.
    const MzoReadRun book = run({"--port", sim.port_name(), "--units", "3", "--out", file("3.xlsx")});
    EXPECT_EQ(book.status, 0) << book.err.toStdString();
    QList<qint64> numbers;
    WorkbookReader reader(file("3.xlsx"));
    SheetRow row;
    // The same row object is filled again by each call, so what is needed from it is taken out
    // before the next one. The sheet's first row is the header and has no event number to collect.
    while (reader.next(row)) {
        if (!reader.first_of_sheet())
            numbers << qint64(row.at(0).number);
    }
    EXPECT_EQ(numbers.size(), 12);

    // A file that cannot be written: status 5, and the events stay in the
    // store of its own, which the message names.
    const MzoReadRun unwritable = run({"--port", sim.port_name(), "--units", "3", "--out", file("нет/3.txt")});
    EXPECT_EQ(unwritable.status, 5) << unwritable.err.toStdString();
    // The message ends with the store's path, and the capture takes everything up to the end.
    // Without that path the test could neither open the store nor remove it.
    const QRegularExpressionMatch kept =
        QRegularExpression(QStringLiteral("события остаются в базе данных (.*)$")).match(unwritable.err.trimmed());
    ASSERT_TRUE(kept.hasMatch()) << unwritable.err.toStdString();
    {
        // The session lives in a block of its own so that the store is closed before its folder is
        // removed below.
        Session store(kept.captured(1));
        EXPECT_EQ(count_events(store), 12);
    }
    // The program keeps this store on purpose, so the test has to clear away its folder itself.
    QDir(QFileInfo(kept.captured(1)).path()).removeRecursively();
}

// One unit that doesn't answer is enough for status 1, even though the other was read in full. The
// silent unit's row has dashes in place of its count and time, and the file holds the header and
// unit 1's 10 events only.
TEST_F(MzoReadTest, ASilentUnitGivesStatusOneAndTheOthersAreStillWritten)
{
    sim.add_unit(1, generate_log(10, 1));
    sim.add_unit(2, generate_log(5, 2));
    sim.update_faults(2, [](UnitFaults& faults) { faults.silent = true; });
    const MzoReadRun read = run({"--port", sim.port_name(), "--units", "1-2", "--out", file("out.txt")});

    EXPECT_EQ(read.status, 1) << (read.out + read.err).toStdString();
    EXPECT_EQ(table_rows(read.out), (QStringList{"1|10 из 10|t|Успешно", "2|-|-|Нет связи"}));
    EXPECT_EQ(read_bytes(file("out.txt")).count('\n'), 1 + 10) << "what was read is written";
}

// Every run is kept in the archive as the --out file's twin, unless
// --no-archive; an archive that cannot be written is a line on the error
// stream and changes neither the status nor the file.
TEST_F(MzoReadTest, EveryRunIsKeptInTheArchiveUnlessTold)
{
    sim.add_unit(1, generate_log(10, 1));
    sim.add_unit(2, generate_log(5, 2));
    // An ordinary file under this name: no folder can be made beneath it, which is how the
    // "unwritable" case below makes the archive fail.
    workdir.write_file(QStringLiteral("не папка"), "file");
    const struct {
        const char* name;
        QString archive;
        QStringList extra;
        int entries;
        bool failure;
    } cases[] = {
        {"kept", file("Архив"), {}, 1, false},
        {"not kept", file("Архив 2"), {"--no-archive"}, 0, false},
        {"unwritable", file("не папка/Архив"), {}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the run so that the child process inherits it. Each case has its own archive
        // path, so entries of one case can't be counted in another.
        const EnvironmentVariable archive("MZO_ARCHIVE_DIR", QFile::encodeName(c.archive));
        const MzoReadRun read =
            run(QStringList{"--port", sim.port_name(), "--units", "1-2", "--out", file("out.txt")} + c.extra);

        EXPECT_EQ(read.status, 0) << (read.out + read.err).toStdString();
        // The same in all three cases, the header and 10 + 5 events: whatever becomes of the
        // archive, the output file is complete.
        EXPECT_EQ(read_bytes(file("out.txt")).count('\n'), 1 + 15);
        // Listing a folder that doesn't exist gives an empty list, so the cases expecting 0
        // entries need no check of their own for a missing folder.
        const QStringList entries = QDir(c.archive).entryList({QStringLiteral("*.txt")}, QDir::Files);
        // Stops the test on a wrong count, as entries[0] below would otherwise be read from an
        // empty list.
        ASSERT_EQ(entries.size(), c.entries) << entries.join(' ').toStdString();
        if (c.entries) {
            // The entry's name lists the addresses that were read, so the range "1-2" appears as
            // "1,2". The part before it isn't compared.
            EXPECT_TRUE(entries[0].endsWith(QStringLiteral(" mzo-read 1,2.txt"))) << entries[0].toStdString();
            EXPECT_EQ(read_bytes(QDir(c.archive).filePath(entries[0])), read_bytes(file("out.txt")));
        }
        // Compared with the flag, so it works both ways: the message must be there when the
        // archive fails and must be absent in the other cases.
        EXPECT_EQ(read.err.contains(QStringLiteral("mzo-read: Не удаётся записать архив чтений в папку")), c.failure)
            << read.err.toStdString();
    }
}

// Each unit's new events since its previous reading in the archive: none
// to compare with at a first reading («—»), counted after its log grew, «?»
// once its log no longer holds the previous reading's last event.
TEST_F(MzoReadTest, EachUnitsNewEventsSinceItsPreviousReadingArePrinted)
{
    // The archive lies in the test's own fresh directory, so it starts empty and the first run
    // really has no earlier reading to compare with.
    const EnvironmentVariable archive("MZO_ARCHIVE_DIR", QFile::encodeName(file(QStringLiteral("Архив"))));
    sim.add_unit(1, generate_log(10, 1));
    sim.add_unit(2, generate_log(5, 2));
    const QStringList arguments{"--port", sim.port_name(), "--units", "1-2", "--out", file("out.txt")};
    // Keeps the lines about new events and puts a fixed word in place of a date and time such as
    // "01.02.2024 10:30", which differs from run to run.
    const auto new_lines = [](const QString& out) {
        QStringList lines;
        for (const QString& line : out.split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral(" — новых")))
                lines << QString(line).replace(QRegularExpression(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d")),
                                               QStringLiteral("<дата>"));
        }
        return lines;
    };

    // This run does two things: it shows the text of a first reading, and it leaves in the archive
    // the reading the second run compares with.
    const MzoReadRun first = run(arguments);
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_EQ(new_lines(first.out), (QStringList{"Адрес 1 — новых: — (первое чтение)",
                                                 "Адрес 2 — новых: — (первое чтение)"}));

    // Unit 1's log grows from 10 to 13 events and still holds the last one read before, so exactly
    // 3 are new.
    for (const UnitEvent& event : generate_log(3, 7))
        sim.append_event(1, event);
    sim.add_unit(2, generate_log(4, 9));  // cleared, and other events since
    const MzoReadRun second = run(arguments);
    ASSERT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_EQ(new_lines(second.out),
              (QStringList{"Адрес 1 — новых с <дата>: 3",
                           "Адрес 2 — новых: ? (прежнее чтение не найдено: журнал очищен или это другой блок)"}));
}

// Each refusal names what is wrong and touches neither port nor files.
TEST_F(MzoReadTest, RefusalsGiveTheirStatusAndNameTheArgument)
{
    // A unit that would answer is on the line, so a run that wrongly got past its refusal would
    // leave requests behind and be caught by the check after the loop.
    sim.add_unit(1, generate_log(3, 1));
    const QString port = sim.port_name();
    const QString out = file("out.txt");
    // Status 2 stands for the arguments, 3 for the message files and 4 for a port that doesn't
    // open. Each message is looked for as a part of the error stream, so it may have text around
    // it.
    const struct {
        QStringList arguments;
        int status;
        QString message;
    } cases[] = {
        {{"--units", "1", "--out", out}, 2, "не указан аргумент --port"},
        {{"--port", port, "--out", out}, 2, "не указан аргумент --units"},
        {{"--port", port, "--units", "1"}, 2, "не указан аргумент --out"},
        {{"--port", port, "--units", "1", "--out", out, "--verbose"}, 2, "неизвестный аргумент «--verbose»"},
        {{"--port", port, "--units", "1", "--out"}, 2, "аргумент --out: не указано значение"},
        {{"--port", port, "--port", port, "--scan"}, 2, "аргумент --port указан дважды"},
        {{"--port", port, "--scan", "--out", out}, 2, "аргумент --out не используется с --scan"},
        {{"--port", port, "--units", "1", "--out", out, "--timeout", "300"}, 2,
         "аргумент --timeout используется только с --scan"},
        {{"--port", port, "--scan", "--timeout=5"}, 2, "аргумент --timeout: «5» не является числом"},
        // The address dialog's own refusals.
        {{"--port", port, "--units", "1/3", "--out", out}, 2,
         "аргумент --units: «1/3» не является адресом МЗО-И. Введите адреса через запятую"},
        {{"--port", port, "--units", "39-41", "--out", out}, 2,
         "аргумент --units: Адрес МЗО-И должен быть в диапазоне от 1 до 40"},
        {{"--port", port, "--scan", "--units=-"}, 2, "аргумент --units: Не указаны адреса МЗО-И для чтения"},
        // The window's message-file text.
        {{"--port", port, "--units", "1", "--out", out, "--messages", file("нет")}, 3,
         "Отсутствует файл " + file("нет") + "/PVN_Messages.txt. \n Устраните ошибку и перезапустите программу."},
        {{"--port", file("ttyNone"), "--units", "1", "--out", out}, 4, "Порт " + file("ttyNone") + " не открывается"},
        {{"--port", file("ttyNone"), "--scan"}, 4, "Порт " + file("ttyNone") + " не открывается"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const MzoReadRun refused = run(c.arguments);
        EXPECT_EQ(refused.status, c.status) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(c.message)) << refused.err.toStdString();
    }
    // Checked once after the loop, which covers all the cases: the request list is never cleared
    // between them, and those that name an output file share the same one.
    EXPECT_TRUE(sim.requests().empty()) << "no refused run asked the line";
    EXPECT_FALSE(QFile::exists(out));
}

// Four runs, each stopped by something different: a bad colour in a message file, a store in use,
// a store with other columns and a store locked for writing. None may write the output file or
// send a request, and the last line checks the requests for all four together.
TEST_F(MzoReadTest, AMessageFileFaultOrABusyStoreEndsTheRunBeforeTheLine)
{
    sim.add_unit(1, generate_log(3, 1));
    workdir.write_file(QStringLiteral("bad/PVN_Messages.txt"), "1 nocolour text\n");
    workdir.write_file(QStringLiteral("bad/MZO_Messages.txt"), "1 red text\n");
    const MzoReadRun bad_messages = run({"--port", sim.port_name(), "--units", "1", "--out", file("o.txt"),
                                         "--messages", file("bad")});
    EXPECT_EQ(bad_messages.status, 3);
    EXPECT_TRUE(bad_messages.err.contains(QStringLiteral("rgb-код цвета"))) << bad_messages.err.toStdString();

    // A store that another program holds (here: this test) is left alone.
    StoreLock held(file("held.db"));
    // The test itself takes the lock, in its own process, and keeps it until the test ends, so the
    // child finds the store in use.
    ASSERT_TRUE(held.try_lock());
    const MzoReadRun busy = run({"--port", sim.port_name(), "--units", "1", "--out", file("o.txt"), "--db",
                                 file("held.db")});
    EXPECT_EQ(busy.status, 5);
    EXPECT_TRUE(busy.err.contains(QStringLiteral("уже запущена"))) << busy.err.toStdString();
    // Holding the lock doesn't create the database file, so its absence shows that the refused run
    // stopped before it made one.
    EXPECT_FALSE(QFile::exists(file("held.db")));
    EXPECT_FALSE(QFile::exists(file("o.txt")));

    // A store file from elsewhere is named with its differing table and left as it is.
    sqlite3* foreign = nullptr;
    // Made with plain SQLite calls: a valid database whose table has the expected name but other
    // columns, so only a look at the columns can tell it apart.
    ASSERT_EQ(sqlite3_open(file("foreign.db").toUtf8().constData(), &foreign), SQLITE_OK);
    sqlite3_exec(foreign, "CREATE TABLE event (id INTEGER PRIMARY KEY, name TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(foreign);
    // Read after the connection is closed, when the file has its final content, so that any byte
    // changed by the refused run shows in the comparison below.
    const QByteArray foreign_bytes = read_bytes(file("foreign.db"));
    const MzoReadRun foreign_store = run({"--port", sim.port_name(), "--units", "1", "--out", file("o.txt"),
                                          "--db", file("foreign.db")});
    EXPECT_EQ(foreign_store.status, 5);
    EXPECT_TRUE(foreign_store.err.contains(
        QStringLiteral("не является базой данных этой программы: в таблице «event» столбцы (id INTEGER, name TEXT)")))
        << foreign_store.err.toStdString();
    EXPECT_EQ(read_bytes(file("foreign.db")), foreign_bytes);
    EXPECT_FALSE(QFile::exists(file("o.txt")));

    // A store whose write lock another program holds gets the window's
    // advice for a busy store.
    {
        // The tables are created first so that the store passes as the program's own and the lock
        // is the only thing left to refuse it. The block closes the session before the other
        // connection opens the file.
        Session store(file("busy.db"));
        create_tables(store);
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file("busy.db").toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without any change being written. It is
    // held through the whole run and given up by the ROLLBACK after it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const MzoReadRun locked = run({"--port", sim.port_name(), "--units", "1", "--out", file("o.txt"), "--db",
                                   file("busy.db")});
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(locked.status, 5);
    // The expected text is built with the same advice function and constant as the program's
    // messages, so a change of their wording needs no change here. It stops before the error code
    // itself, which isn't compared.
    EXPECT_TRUE(locked.err.contains(QStringLiteral("Не удалось открыть базу данных %1. ").arg(file("busy.db")) +
                                    store_failure_advice(StoreFailure::busy, file("busy.db")) + QLatin1Char(' ') +
                                    THEN_RESTART + QStringLiteral(" Код ошибки: ")))
        << locked.err.toStdString();
    EXPECT_FALSE(QFile::exists(file("o.txt")));
    EXPECT_TRUE(sim.requests().empty());
}

// Ctrl+C (SIGINT) or SIGTERM during a reading: the unit ends "Отмена" as
// after the window's cancel, the output file is not written, a store of its
// own is removed and one named by --db keeps what was read; status 6.
TEST_F(MzoReadTest, AnInterruptedReadingCleansUpAndEndsWithItsOwnStatus)
{
    sim.add_unit(1, generate_log(2000, 1));
    // The child gets this empty folder as its TMPDIR, so anything it leaves behind can be seen by
    // checking that the folder is empty again.
    const QString temporary = file("tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    const struct {
        const char* name;
        int signal;
        // Decides both how the run is started, without or with --db, and which ending is expected:
        // the store removed, or kept with its events.
        bool own_store;
    } cases[] = {
        {"SIGINT, its own store", SIGINT, true},
        {"SIGTERM, a --db store", SIGTERM, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise the packet requests of the previous case would satisfy the wait below at once,
        // and the signal would come before this reading had begun.
        sim.clear_requests();
        QStringList arguments{"--port", sim.port_name(), "--units", "1", "--out", file("o.txt")};
        if (!c.own_store)
            arguments << "--db" << file("своя.db");
        QProcess process;
        process.setWorkingDirectory(workdir.path());
        // Starts from the test's own environment and adds one variable; an environment with TMPDIR
        // alone would lose all the others the child inherits.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("MZO_READ_PROGRAM"), arguments);
        ASSERT_TRUE(process.waitForStarted(30000));
        // The signal must arrive in the middle of a reading. Waiting for the second packet request
        // leaves time for the first packet to be dealt with, on which the count of stored events
        // below depends. In "sim::" the compiler looks only for namespaces and types, so it isn't
        // confused with the member sim.
        ASSERT_TRUE(QTest::qWaitFor([this] { return sim.requests_to(sim::PACKET_REGISTER).size() >= 2; }, 30000))
            << "the reading is under way";
        ASSERT_EQ(::kill(pid_t(process.processId()), c.signal), 0);
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());

        // A process killed by the signal's default action would be reported as CrashExit; a normal
        // exit shows that the program handled the signal and ended by itself.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "not ended by the signal itself";
        EXPECT_EQ(process.exitCode(), 6) << (out + err).toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral(" — Отмена"))) << out.toStdString();
        const QString said = QStringLiteral("mzo-read: чтение прервано, файл %1 не записан; ").arg(file("o.txt"));
        EXPECT_FALSE(QFile::exists(file("o.txt")));
        EXPECT_TRUE(QDir(temporary).isEmpty()) << "no temporary store left behind";
        if (c.own_store) {
            EXPECT_TRUE(err.contains(said + QStringLiteral("временная база данных удалена"))) << err.toStdString();
        } else {
            EXPECT_TRUE(err.contains(said + QStringLiteral("прочитанные события остаются в базе данных ") +
                                     file("своя.db")))
                << err.toStdString();
            // Opened only after the child has finished. At least 8 events are asked for, not an
            // exact number, because how far the reading got depends on when the signal arrived.
            Session store(file("своя.db"));
            EXPECT_GE(count_events(store), 8) << "what was read stays";
            EXPECT_FALSE(QFile::exists(file("своя.db.lock")));
        }
    }
}

// The port fails during the reading (the adapter pulled out as unit 2's
// first packet is asked for): status 4, as for a port that cannot be
// opened, but the file is written with what was read before (unit 1's
// events), and a line on the error stream says so. Both help texts tell the
// same of status 4.
TEST_F(MzoReadTest, APortFailingDuringTheReadingWritesThePartAndSaysSo)
{
    sim.add_unit(1, generate_log(10, 1));
    sim.add_unit(2, generate_log(40, 2));
    // The failures are tied to the packet register and to unit 2 alone, so unit 1 is read normally
    // and unit 2 fails only once its events are asked for.
    sim.update_faults(2, [](UnitFaults& faults) {
        faults.fail_next = 10;
        faults.fail_register = sim::PACKET_REGISTER;
    });
    const QString out = file("часть.txt");
    // Kept in a variable because the path is still needed after the link is removed, for the text
    // of the error message.
    const QString port = sim.port_name();  // the link, which goes below
    QProcess process;
    process.setWorkingDirectory(workdir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Listed while its link exists, as an adapter is while it is plugged in.
    environment.insert(QString::fromLatin1(EXTRA_PORTS_ENV), port);
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("MZO_READ_PROGRAM"), {"--port", port, "--units", "1-2", "--out", out});
    ASSERT_TRUE(process.waitForStarted(30000));
    // Unit 2's packet requests get no reply; after the last of their
    // attempts (seconds later) the reader finds the port gone.
    const auto packets_to_unit_2 = [this] {
        int count = 0;
        for (const RequestRecord& request : sim.requests_to(sim::PACKET_REGISTER))
            count += request.address == 2;
        return count;
    };
    // Units are read in the order given, so a packet request to unit 2 means that unit 1 is
    // finished. Removing the link any earlier could lose some of the 10 events expected in the
    // file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return packets_to_unit_2() >= 1; }, 60000)) << "unit 2 is being read";
    sim.remove_link();
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString printed = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());

    EXPECT_EQ(process.exitCode(), 4) << (printed + err).toStdString();
    const QStringList rows = table_rows(printed);
    // Two rows are needed before rows[0] and rows[1] may be read. Of unit 2's row only the address
    // is compared.
    ASSERT_EQ(rows.size(), 2) << printed.toStdString();
    EXPECT_EQ(rows[0], QStringLiteral("1|10 из 10|t|Успешно"));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("2|"))) << rows[1].toStdString();
    EXPECT_EQ(read_bytes(out).count('\n'), 1 + 10) << "unit 1's events";
    EXPECT_TRUE(printed.contains(QStringLiteral("Итого записей: 10\n"))) << printed.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("mzo-read: порт %1 отказал во время чтения: файл %2 содержит только "
                                            "события, прочитанные до отказа\n")
                                 .arg(port, out)))
        << err.toStdString();

    // The two languages are chosen through LC_ALL: a Russian locale gives the Russian help and "C"
    // the English one.
    const struct {
        const char* language;
        QString status_4;
    } helps[] = {
        {"ru_RU.UTF-8", "4 порт не открывается или отказал во время чтения (тогда файл событий записан и "
                        "содержит прочитанное до отказа)"},
        {"C", "4 the port cannot be opened or failed during the reading (the output file is then written and "
              "holds what was read before the failure)"},
    };
    for (const auto& help : helps) {
        SCOPED_TRACE(help.language);
        const EnvironmentVariable language("LC_ALL", help.language);
        const MzoReadRun shown = run({"--help"});
        EXPECT_EQ(shown.status, 0);
        // The help is broken into lines, so each line break becomes one space before the sentence
        // is searched for. A continuation line that began with an indent would leave extra spaces
        // and no longer match.
        EXPECT_TRUE(QString(shown.out).replace(QLatin1Char('\n'), QLatin1Char(' ')).contains(help.status_4))
            << shown.out.toStdString();
    }
}

// The scan's output and status; the scan itself is the job's
// (tests/app/test_line_scan.cpp).
TEST_F(MzoReadTest, TheScanPrintsWhatItFoundAndItsStatusSaysWhetherAUnitAnswered)
{
    sim.add_unit(1, generate_log(5, 1));
    sim.add_unit(3, generate_log(5, 3));
    sim.add_unit(6, generate_log(5, 6));
    // One wrong reply is enough, since the scan asks each address once: 8 addresses give the 8
    // requests counted below. Unit 6 is then listed among the other devices with the type it
    // reported, 12.
    sim.update_faults(6, [](UnitFaults& faults) {
        faults.wrong_type_reads = 1;
        faults.wrong_type_value = 12;
    });
    const MzoReadRun scan = run({"--port", sim.port_name(), "--scan", "--units", "1-8", "--timeout", "450"});
    EXPECT_EQ(scan.status, 0) << (scan.out + scan.err).toStdString();
    // Without MultilineOption, ^ and $ stand for the start and end of the whole output, so nothing
    // else may be printed around these three lines. Only the duration is left open.
    EXPECT_TRUE(scan.out.contains(QRegularExpression(QStringLiteral(
        "^МЗО-И: 1, 3\nДругие устройства: 6 \\(тип 12\\)\nОпрошено адресов: 8 за \\d+\\.\\d с\n$"))))
        << scan.out.toStdString();
    EXPECT_EQ(sim.requests().size(), 8u);

    // Nothing answers: status 1.
    const MzoReadRun none = run({"--port", sim.port_name(), "--scan", "--units", "20-21"});
    // Neither address has a unit, so although the scan itself went through, the status tells a
    // script that nothing was found.
    EXPECT_EQ(none.status, 1);
    // No valid reply at all: what the line carries (here nothing).
    EXPECT_TRUE(none.out.startsWith(QStringLiteral("МЗО-И: нет\nЧто на линии: на линии тишина\nОпрошено адресов: 2 за ")))
        << none.out.toStdString();
}

// --trace: every exchange of the reading on the error stream, two lines each,
// the bytes as the simulated line received and sent them.
TEST_F(MzoReadTest, TraceWritesEveryExchangeToTheErrorStream)
{
    sim.add_unit(1, generate_log(12, 1));
    sim.add_unit(2, generate_log(3, 2));
    // Unit 2 does reply, but with a bad checksum. That gives the trace a second kind of reply line
    // and makes the run end with status 1.
    sim.update_faults(2, [](UnitFaults& faults) { faults.corrupt_crc = true; });
    const MzoReadRun read =
        run({"--port", sim.port_name(), "--units", "1-2", "--out", file("out.txt"), "--trace"});
    EXPECT_EQ(read.status, 1) << (read.out + read.err).toStdString();

    // Writes bytes as the trace does, in two upper-case digits with a space between: 1, 10 and 255
    // become "01 0A FF".
    const auto hex = [](const std::vector<std::uint8_t>& bytes) {
        QStringList texts;
        for (std::uint8_t byte : bytes)
            texts << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        return texts.join(QLatin1Char(' '));
    };
    const std::vector<RequestRecord> requests = sim.requests();
    const QStringList lines = read.err.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2 * int(requests.size())) << read.err.toStdString();
    for (int i = 0; i < int(requests.size()); ++i) {
        const RequestRecord& request = requests[std::size_t(i)];
        // Only the end of the line is compared, as other text stands before the bytes.
        EXPECT_TRUE(lines[2 * i].endsWith(QStringLiteral("  ") + hex(request.request_frame)))
            << lines[2 * i].toStdString();
        EXPECT_TRUE(lines[2 * i + 1].endsWith(QStringLiteral("  ") + hex(request.reply_frame)))
            << lines[2 * i + 1].toStdString();
        EXPECT_TRUE(lines[2 * i + 1].contains(request.address == 2 ? QStringLiteral("  ошибка CRC, ")
                                                                   : QStringLiteral("  ответ, ")))
            << lines[2 * i + 1].toStdString();
    }
    // Without --trace the error stream stays quiet.
    sim.clear_requests();
    // Only unit 1 is read this time, as unit 2 would still fail. An empty and a null QString
    // compare equal, so QString() below means "nothing printed".
    const MzoReadRun quiet = run({"--port", sim.port_name(), "--units", "1", "--out", file("out.txt")});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, QString());
}

}  // namespace

#endif  // Q_OS_UNIX
