// The event store against a real SQLite file in a fresh working directory.
#include "core/export_format.h"
#include "store/crud.h"
#include "support/events.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace {

const CodesDictionary CODES{
    {1, {"Пожар", "red"}},
    {2, {"Норма", "lightgreen"}},
    {148, {"Информационное сообщение", "whitesmoke"}},
};

QDateTime at(int day, int hour, int minute, int second)
{
    return make_naive_datetime(QDate(2023, 5, day), QTime(hour, minute, second));
}

// The code comes third here for short calls, but goes after the channel in the event itself. The
// defaults 1, 2, 3 and 4 differ from each other, so two swapped columns would show up in a
// comparison.
DecodedEvent decoded(qint64 number, const QDateTime& when, qint64 code, qint64 mzo = 1,
                     qint64 pvn = 2, qint64 au = 3, qint64 channel = 4, qint64 param = 0)
{
    return {number, when, mzo, pvn, au, channel, code, param};
}

// Runs raw SQL through the session's own handle, for what the store's API
// does not expose (stored forms, schema, sabotage).
QString query_text(Session& session, const char* sql)
{
    // Gives the result as one text, columns joined by '|' and rows by a line break, so a whole
    // table can be compared with one literal. No rows give an empty text.
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(session.handle(), sql, -1, &stmt, nullptr) != SQLITE_OK)
        throw DatabaseError(sqlite3_errmsg(session.handle()));
    QStringList rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList columns;
        // SQLite converts numbers to text here. A NULL column comes as a null pointer, which
        // fromUtf8 turns into an empty string.
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            columns.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))));
        rows.append(columns.join('|'));
    }
    sqlite3_finalize(stmt);
    return rows.join('\n');
}

void exec_raw(Session& session, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(session.handle(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite allocates the message and the caller must free it with sqlite3_free, so it is
        // copied before the throw leaves this function.
        const std::string text = error ? error : "?";
        sqlite3_free(error);
        throw DatabaseError(text);
    }
}

// GoogleTest builds a new fixture for each test, so the tests can expect ids to start from 1. The
// directory is declared before the session because the session's file is opened in it.
class Store : public ::testing::Test {
protected:
    TempWorkdir dir{false};
    Session session = open_store();
};

TEST_F(Store, TablesHaveTheFileFormatsColumnsAndSurviveRecreation)
{
    create_tables(session);  // existing tables are used as found
    // The column name notnull is quoted because NOTNULL is also an SQLite keyword. Each expected
    // row reads name, type, not-null flag and place in the primary key, so only id is required and
    // is the key.
    EXPECT_EQ(query_text(session, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('event')"),
              "id|INTEGER|1|1\nnumber|INTEGER|0|0\ndate_time|DATETIME|0|0\nmzo|INTEGER|0|0\n"
              "pvn|INTEGER|0|0\nau|INTEGER|0|0\nchannel|INTEGER|0|0\nevent_code|INTEGER|0|0\n"
              "addit_param|INTEGER|0|0\ndescription|VARCHAR|0|0");
    EXPECT_EQ(query_text(session, "SELECT name, type FROM pragma_table_info('checkbox')"),
              "id|INTEGER\nis_checked|BOOLEAN");
    EXPECT_EQ(query_text(session, "SELECT name, type FROM pragma_table_info('remembered_combobox')"),
              "id|INTEGER\ncurrent_text|VARCHAR");
    EXPECT_EQ(query_text(session, "SELECT name, type FROM pragma_table_info('save_file_path')"),
              "id|INTEGER\npath|VARCHAR");
    EXPECT_EQ(query_text(session, "SELECT name, type FROM pragma_table_info('report_folder_path')"),
              "id|INTEGER\npath|VARCHAR");
}

TEST_F(Store, PacketsAreStoredInOrderUnderConsecutiveIdsRestartingAfterClear)
{
    // Two events take ids 1 and 2 and are then cleared. If ids ran on after the clearing, the
    // packet below would start from 3.
    save_events_to_db(session, CODES, {decoded(1, at(1, 9, 0, 0), 2), decoded(2, at(1, 9, 0, 1), 2)});
    clear_events_db(session);
    EXPECT_EQ(count_events(session), 0);

    QList<DecodedEvent> packet;
    // Even places get code 1 and odd ones 148, so neighbouring events must get different
    // descriptions.
    for (int i = 0; i < 8; ++i)
        packet.append(decoded(100 + i, at(2, 10, 0, i), i % 2 ? 148 : 1));
    packet[7] = packet[6];  // equal events are both stored

    const QList<Event> saved = save_events_to_db(session, CODES, packet);
    // The returned events already carry the ids the database gave them, in the order of the
    // packet. The list read back below is compared with them place by place.
    EXPECT_EQ(ids_of(saved), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(numbers_of(saved), (QList<qint64>{100, 101, 102, 103, 104, 105, 106, 106}));
    EXPECT_EQ(saved[1].description, "Информационное сообщение");
    EXPECT_EQ(saved[2].description, "Пожар");

    const QList<Event> stored = get_all_events(session);
    ASSERT_EQ(stored.size(), 8);
    EXPECT_EQ(count_events(session), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const Event& s = stored[i];
        EXPECT_EQ(s.id, saved[i].id);
        EXPECT_EQ(s.number, packet[i].number);
        EXPECT_EQ(s.date_time, packet[i].date_time);
        // Date-times have no zone of their own and are held as UTC, so the machine's time zone and
        // its clock changes cannot shift them.
        EXPECT_EQ(s.date_time.timeSpec(), Qt::UTC);
        // The first four values and the last are the defaults of decoded(), in the order of its
        // event's fields and not of its parameters.
        EXPECT_EQ((QList<qint64>{s.mzo, s.pvn, s.au, s.channel, s.event_code, s.addit_param}),
                  (QList<qint64>{1, 2, 3, 4, packet[i].event_code, 0}));
        EXPECT_EQ(s.description, saved[i].description);
    }

    // An empty packet is no error: it gives an empty list and leaves the table as it was.
    EXPECT_TRUE(save_events_to_db(session, CODES, {}).isEmpty());
    EXPECT_EQ(count_events(session), 8);
}

TEST_F(Store, DateTimesAreStoredAsFixedWidthTextAndReadWithOrWithoutFraction)
{
    // 4294967295 is the largest unsigned 32-bit number. It does not fit a signed 32-bit integer,
    // so it comes back intact only if 64 bits are kept all the way.
    save_events_to_db(session, CODES, {decoded(1, at(1, 10, 0, 0), 2, 40, 15, 255, 15, 4294967295)});
    EXPECT_EQ(query_text(session, "SELECT date_time, typeof(date_time), typeof(number), "
                                  "addit_param, typeof(description) FROM event"),
              "2023-05-01 10:00:00.000000|text|integer|4294967295|text");

    // Raw SQL is used because the store itself writes the fraction each time. The columns not
    // named here stay NULL, and the listing below has to read such a row too.
    exec_raw(session, "INSERT INTO event (number, date_time, event_code, description) "
                      "VALUES (2, '2023-05-01 10:00:00', 2, 'Норма')");
    const QList<Event> events = get_all_events(session);
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].date_time, at(1, 10, 0, 0));
    EXPECT_EQ(events[1].date_time, at(1, 10, 0, 0));

    // An empty expected value means a refusal, which is an invalid date-time and not an exception.
    const struct {
        const char* text;
        QDateTime expected;
    } forms[] = {
        {"2023-05-01 10:00:00.000000", at(1, 10, 0, 0)},
        {"2023-05-01 10:00:00", at(1, 10, 0, 0)},
        {"2023-05-01 10:00:00.250000", at(1, 10, 0, 0).addMSecs(250)},
        {"2023-02-30 10:00:00", {}},
        {"2023-05-01 10:00:00.1234567", {}},
        {"2023-05-01 10:00:00.", {}},
        {"2023-05-01T10:00:00", {}},
        {"2023-05-01 10:00", {}},
        {"", {}},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.text);
        EXPECT_EQ(datetime_from_db_text(form.text), form.expected);
    }

    // One unreadable date makes the whole listing throw; the row is neither skipped nor given an
    // empty date.
    exec_raw(session, "UPDATE event SET date_time = 'yesterday' WHERE id = 2");
    EXPECT_THROW(get_all_events(session), DatabaseError);
}

TEST_F(Store, FailedSaveStoresNothingOfItsPacketAndTheConnectionStaysUsable)
{
    const QList<DecodedEvent> good{decoded(1, at(1, 9, 0, 0), 1), decoded(2, at(1, 9, 0, 1), 2),
                                   decoded(3, at(1, 9, 0, 2), 148)};

    // The event with the unknown code stands in the middle, after a good one, so the count of 0
    // below shows that the good event was not kept either.
    QList<DecodedEvent> unknown_code = good;
    unknown_code[1].event_code = 999;
    // A try block is used in place of EXPECT_THROW because the code carried by the exception is
    // checked too. ADD_FAILURE reports the case where nothing is thrown.
    try {
        save_events_to_db(session, CODES, unknown_code);
        ADD_FAILURE() << "no failure";
    } catch (const MissingEventCodeError& e) {
        EXPECT_EQ(e.event_code, 999);
    }
    EXPECT_EQ(count_events(session), 0);

    // The database refuses the third row after two were inserted.
    exec_raw(session, "CREATE TRIGGER refuse BEFORE INSERT ON event WHEN NEW.number = 3 "
                      "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    try {
        save_events_to_db(session, CODES, good);
        ADD_FAILURE() << "no failure";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("refused by test"), std::string::npos) << e.what();
    }
    // RAISE(ABORT) undoes only the statement that set it off and leaves the transaction open with
    // its earlier rows. The count is 0 only if the store rolls back the whole packet.
    EXPECT_EQ(count_events(session), 0);
    exec_raw(session, "DROP TRIGGER refuse");

    // The same packet now succeeds on the same session, so no transaction was left open, and its
    // ids start from 1 because the failed attempts used none up.
    EXPECT_EQ(ids_of(save_events_to_db(session, CODES, good)), (QList<qint64>{1, 2, 3}));
}

TEST_F(Store, WriterWaitsWhileAnotherConnectionHoldsTheWriteLock)
{
    Session other = get_session();
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so the lock
    // is held before the save starts.
    exec_raw(other, "BEGIN IMMEDIATE");
    // The thread uses the other session by reference, so it must be joined before that session
    // goes out of scope.
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        exec_raw(other, "COMMIT");
    });
    QList<Event> saved;
    // The check must not leave the test on failure: destroying a thread that was not joined ends
    // the whole program, so the join below has to be reached.
    EXPECT_NO_THROW(saved = save_events_to_db(session, CODES, {decoded(1, at(1, 9, 0, 0), 1)}));
    release.join();
    EXPECT_EQ(ids_of(saved), QList<qint64>{1});
}

TEST_F(Store, InsertEventsStoresFinishedEventsInOneBatch)
{
    QList<Event> events;
    for (int i = 0; i < 3; ++i) {
        Event event;
        event.id = 77;  // ignored: the database assigns ids
        event.number = i;
        event.date_time = at(3, 12, 0, i);
        // Code 5 is not in CODES. Finished events bring their own description, so no dictionary is
        // asked and the code is accepted.
        event.event_code = 5;
        event.description = QStringLiteral("Описание из файла");
        events.append(event);
    }
    EXPECT_EQ(ids_of(insert_events(session, events)), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(get_all_events(session).last().description, "Описание из файла");
}

TEST_F(Store, FiltersJoinConditionsWithAndAndKeepStorageOrder)
{
    // number: date,                   code, mzo, pvn, au, channel, param
    save_events_to_db(session, CODES,
                      {decoded(1, at(1, 10, 0, 0), 1, 1, 1, 1, 1, 0),
                       decoded(2, at(1, 10, 0, 1), 2, 1, 2, 1, 2, 5),
                       decoded(3, at(1, 10, 0, 2), 1, 2, 2, 7, 1, 5),
                       decoded(4, at(2, 0, 0, 0), 148, 2, 3, 7, 2, 0),
                       decoded(5, at(1, 10, 0, 1), 1, 1, 3, 1, 1, 300)});
    // Starts from a filter with no conditions and lets the caller set just the fields the case is
    // about.
    const auto where = [](const std::function<void(EventFilter&)>& set) {
        EventFilter filter;
        set(filter);
        return filter;
    };
    const auto range = [&where](const QDateTime& from, const QDateTime& to) {
        return where([&](EventFilter& f) { f.date_time_range = qMakePair(from, to); });
    };
    struct Case {
        const char* name;
        EventFilter filter;
        QList<qint64> numbers;
    };
    // Event 5 has the same moment as event 2 but was stored last. The inclusive range therefore
    // gives 2, 3, 4, 5 in storage order, where sorting by time would give 2, 5, 3, 4.
    const Case cases[] = {
        {"no condition", {}, {1, 2, 3, 4, 5}},
        {"equal bounds: exactly that moment", range(at(1, 10, 0, 1), at(1, 10, 0, 1)), {2, 5}},
        {"both bounds inclusive", range(at(1, 10, 0, 1), at(2, 0, 0, 0)), {2, 3, 4, 5}},
        {"empty range", range(at(2, 0, 0, 1), at(3, 0, 0, 0)), {}},
        {"mzo", where([](EventFilter& f) { f.mzo = 2; }), {3, 4}},
        {"pvn and au", where([](EventFilter& f) { f.pvn = 2; f.au = 7; }), {3}},
        {"channel", where([](EventFilter& f) { f.channel = 2; }), {2, 4}},
        {"event code", where([](EventFilter& f) { f.event_code = 1; }), {1, 3, 5}},
        {"additional parameter", where([](EventFilter& f) { f.addit_param = 5; }), {2, 3}},
        {"zero is a condition, not its absence", where([](EventFilter& f) { f.addit_param = 0; }), {1, 4}},
        {"range, mzo and code", where([&](EventFilter& f) {
             // The range leaves events 2, 3 and 5, mzo 1 drops event 3, and code 1 drops event 2,
             // so only event 5 meets the three conditions together.
             f.date_time_range = qMakePair(at(1, 10, 0, 1), at(1, 10, 0, 2));
             f.mzo = 1;
             f.event_code = 1;
         }),
         {5}},
        {"nothing matches", where([](EventFilter& f) { f.mzo = 3; }), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(numbers_of(get_filtered_events(session, c.filter)), c.numbers);
    }
}

TEST_F(Store, DistinctCodesPairEachCodeWithItsStoredDescription)
{
    // Code 148 is stored twice with the same description and must come out as one pair.
    save_events_to_db(session, CODES, {decoded(1, at(1, 9, 0, 0), 148), decoded(2, at(1, 9, 0, 1), 1),
                                       decoded(3, at(1, 9, 0, 2), 148)});
    // The same code stored under another description (a later import) is its own pair.
    Event imported;
    imported.date_time = at(1, 9, 0, 3);
    imported.event_code = 1;
    imported.description = QStringLiteral("Пожар (новое описание)");
    insert_events(session, {imported});

    auto codes = get_distinct_codes(session);
    // Sorting makes the comparison independent of the order the query gives. Pairs compare by code
    // first and then by description, so the shorter of the two texts for code 1 comes first.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (QList<QPair<qint64, QString>>{{1, "Пожар"},
                                                    {1, "Пожар (новое описание)"},
                                                    {148, "Информационное сообщение"}}));
}

TEST_F(Store, UnitsAreListedAscendingEachOnce)
{
    EXPECT_EQ(get_units(session), QList<qint64>());
    Event event;
    event.date_time = at(1, 9, 0, 0);
    event.event_code = 1;
    QList<Event> events;
    // The units come unordered and with 7 and 2 repeated. 40 tells numeric order from text order,
    // in which "40" would stand before "7".
    for (qint64 mzo : {7, 2, 7, 40, 2}) {
        event.mzo = mzo;
        events << event;
    }
    insert_events(session, events);
    EXPECT_EQ(get_units(session), (QList<qint64>{2, 7, 40}));
}

// Qt takes the system locale from the environment once per process, so this
// test runs its checks again in a child process of this program whose
// environment names an Arabic locale (digits U+0660 to U+0669).
TEST_F(Store, DateTimesKeepAsciiDigitsUnderAnArabicSystemLocale)
{
    const char* const child_mark = "MZO_TEST_ARABIC_LOCALE_CHILD";
    // The variable tells the two roles apart: the parent does not have it and starts the child,
    // the child has it and runs the checks. Without it each child would start another one.
    if (!qEnvironmentVariableIsSet(child_mark)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(child_mark, QStringLiteral("1"));
        // LC_ALL takes precedence over LANG and the other locale variables, so a value inherited
        // from the parent's environment cannot win.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("ar_EG.UTF-8"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("ar_EG.UTF-8"));
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        // False also when the child could not be started; otherwise the wait is limited to 60
        // seconds.
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        // A skipped test leaves the exit code at 0, so the skip has to be looked for before the
        // code is checked, and is passed on as the parent's own result.
        if (output.contains("[  SKIPPED ]"))
            GTEST_SKIP() << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // An exit code of 0 is not enough: a filter that matches no test gives it as well. This
        // line proves that one test ran and passed.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }
    // Reached in the child only. If the system locale still has ASCII digits, for example because
    // the named locale is not installed, the checks below would prove nothing.
    if (QLocale::system().zeroDigit() == QLatin1Char('0'))
        GTEST_SKIP() << "the system locale is not taken from the environment here";
    // The default locale too, restored afterwards.
    struct DefaultLocale {
        // The change of the default locale is tied to an object's lifetime, so the destructor sets
        // the C locale even when the ASSERT below leaves the test early.
        DefaultLocale() { QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt)); }
        ~DefaultLocale() { QLocale::setDefault(QLocale::c()); }
    } arabic_default;

    const QDateTime moment = at(1, 10, 0, 0);
    const QList<Event> saved = save_events_to_db(session, CODES, {decoded(7, moment, 148, 1, 2, 3, 4, 300)});
    // The text is compared in ASCII digits, since a date written in the locale's digits would be a
    // different string in the file.
    EXPECT_EQ(query_text(session, "SELECT date_time FROM event").toStdString(), "2023-05-01 10:00:00.000000");
    const QList<Event> stored = get_all_events(session);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].date_time, moment);
    EventFilter exactly_then;
    // Equal bounds match exactly one moment, so a filter that wrote its bounds in other digits
    // than the stored text would not find the row.
    exactly_then.date_time_range = qMakePair(moment, moment);
    EXPECT_EQ(numbers_of(get_filtered_events(session, exactly_then)), QList<qint64>{7});

    const QString line = format_export_line(saved[0]);
    // The exported line has its own date form, with dots, and gives the moment twice: once whole
    // and once as separate date and time. The numbers must keep ASCII digits as well.
    EXPECT_EQ(line, QStringLiteral("7\t2023.05.01 10:00:00\t2023.05.01\t10:00:00\t1\t2\t3\t4\t148\t300\t"
                                   "Информационное сообщение"));
    // Reading the line back must give the same moment, so both directions of the export format are
    // checked under this locale.
    EXPECT_EQ(parse_export_line(line).date_time, moment);
}

}  // namespace
