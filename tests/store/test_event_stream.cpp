// The event table in bulk (paged listing, replacement in one transaction) and
// how connections wait for each other's locks, against a real SQLite file.
#include "store/crud.h"
#include "store/event_stream.h"
#include "support/events.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

const CodesDictionary CODES{{1, {"Пожар", "red"}}, {2, {"Норма", "lightgreen"}}};

QList<DecodedEvent> decoded_events(int count, qint64 first_number = 1)
{
    QList<DecodedEvent> events;
    for (int i = 0; i < count; ++i) {
        DecodedEvent e;
        e.number = first_number + i;
        e.date_time = make_naive_datetime(QDate(2023, 5, 1), QTime(10, 0, 0).addSecs(i));
        e.event_code = 1 + i % 2;
        events.append(e);
    }
    return events;
}

Event event_numbered(qint64 number)
{
    Event e;
    e.number = number;
    e.date_time = make_naive_datetime(QDate(2024, 1, 2), QTime(3, 4, 5));
    e.event_code = 2;
    e.description = QStringLiteral("Из файла");
    return e;
}

class EventStream : public ::testing::Test {
protected:
    TempWorkdir dir{false};
    Session session = open_store();
};

}  // namespace

TEST_F(EventStream, ListingVisitsEveryEventInStorageOrderAndLetsWritersInBetweenPages)
{
    save_events_to_db(session, CODES, decoded_events(2500));
    // A writer that would not wait at all: it succeeds only because no read
    // lock is held while a visit runs.
    Session writer = get_session();
    writer.set_busy_timeout(0ms);

    QList<Event> visited;
    for_each_event(session, [&](const Event& event) {
        if (visited.isEmpty())
            save_events_to_db(writer, CODES, decoded_events(1, 9000));
        visited.append(event);
        return true;
    });
    ASSERT_EQ(visited.size(), 2501) << "the event committed during the listing comes last";
    for (int i = 0; i < visited.size(); ++i)
        ASSERT_EQ(visited[i].id, i + 1);
    EXPECT_EQ(visited.last().number, 9000);
    EXPECT_EQ(visited.first().description, "Пожар");
    EXPECT_EQ(visited.first().date_time, decoded_events(1).first().date_time);

    int seen = 0;
    for_each_event(session, [&seen](const Event&) { return ++seen < 3; });
    EXPECT_EQ(seen, 3) << "a visit that answers false ends the listing";
}

TEST_F(EventStream, ReplacementIsAllOrNothingAndNumbersFromOne)
{
    save_events_to_db(session, CODES, decoded_events(5));
    {
        EventsReplacement replacement(session);
        replacement.add(event_numbered(70));
        // destroyed uncommitted
    }
    EXPECT_EQ(numbers_of(get_all_events(session)), (QList<qint64>{1, 2, 3, 4, 5}));

    {
        EventsReplacement replacement(session);
        for (qint64 number : {70, 71, 72})
            replacement.add(event_numbered(number));
        replacement.commit();
    }
    const QList<Event> stored = get_all_events(session);
    EXPECT_EQ(numbers_of(stored), (QList<qint64>{70, 71, 72}));
    EXPECT_EQ(stored.first().id, 1);
    EXPECT_EQ(stored.last().id, 3);
    EXPECT_EQ(stored.first().description, "Из файла");
    EXPECT_EQ(save_events_to_db(session, CODES, decoded_events(1)).first().id, 4);
}

TEST_F(EventStream, ReadersStillAnswerWhileALargeReplacementIsOpen)
{
    save_events_to_db(session, CODES, decoded_events(3));
    Session reader = get_session();
    reader.set_busy_timeout(0ms);  // fails at once if a lock blocks it
    // A tiny page cache, which the replacement outgrows many times over, as
    // the import of a large file outgrows the default one.
    ASSERT_EQ(sqlite3_exec(session.handle(), "PRAGMA cache_size = 10", nullptr, nullptr, nullptr), SQLITE_OK);

    EventsReplacement replacement(session);
    for (int i = 0; i < 20000; ++i)
        replacement.add(event_numbered(i));
    EXPECT_EQ(count_events(reader), 3) << "readers see the earlier events until the commit";
    EXPECT_EQ(get_all_events(reader).size(), 3);
    replacement.commit();
    EXPECT_EQ(count_events(reader), 20000);
}

TEST_F(EventStream, AWriterWaitingWithoutBoundOutlastsALongTransactionUnlessStopped)
{
    // The import's transaction outlasts a bounded wait (5 s by default,
    // shortened here to 100 ms) many times over.
    Session importer = get_session();
    auto replacement = std::make_unique<EventsReplacement>(importer);
    replacement->add(event_numbered(70));

    Session bounded = get_session();
    bounded.set_busy_timeout(100ms);
    EXPECT_THROW(save_events_to_db(bounded, CODES, decoded_events(1)), DatabaseError);

    // The importer never commits while this thread waits: only the stop ends the wait.
    std::atomic<bool> stop{false};
    Session stoppable = get_session();
    stoppable.wait_while_busy([&stop] { return !stop; });
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(100ms);
        stop = true;
    });
    EXPECT_THROW(save_events_to_db(stoppable, CODES, decoded_events(1)), DatabaseError);
    stopper.join();

    Session monitoring = get_session();
    monitoring.wait_while_busy([] { return true; });
    std::atomic<bool> committing{false};
    std::thread import_end([&] {
        std::this_thread::sleep_for(600ms);
        committing = true;
        replacement->commit();
        replacement.reset();
    });
    QList<Event> saved;
    EXPECT_NO_THROW(saved = save_events_to_db(monitoring, CODES, decoded_events(1, 500)));
    EXPECT_TRUE(committing) << "the packet was stored only after the import's commit";
    import_end.join();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().id, 2) << "after the imported event";
    EXPECT_EQ(numbers_of(get_all_events(session)), (QList<qint64>{70, 500}));
}
