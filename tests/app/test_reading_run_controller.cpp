// The reading run as a reader without a display runs it: a QCoreApplication,
// the controller's signals, no modal loop.
#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "device/line_diagnosis.h"
#include "log/logs_configs.h"
#include "workers/reading_worker.h"
#include "support/file_contents.h"

#include "app/reading_run.h"
#include "app_fixture.h"
#include "core/exceptions.h"
#include "unit_log.h"

#include <stdexcept>

namespace {

class ReadingRunControllerTest : public ControllerTest {
protected:
    ReadingRunControllerTest()
    {
        run.set_worker_timing(FAST_TIMING);
        run.set_store_path(DB_FILE_NAME);
        using R = ReadingRunController;
        QObject::connect(&run, &R::unit_started, [this](int adress) {
            announced << QStringLiteral("unit_started(%1)").arg(adress);
            EXPECT_NE(run.reading_worker_thread(), nullptr);
        });
        QObject::connect(&run, &R::unit_finished, [this](bool is_error) {
            announced << QStringLiteral("unit_finished(%1)").arg(is_error ? "error" : "success");
            EXPECT_EQ(run.current_step(), ReadingRunController::Step::unit_reading) << "its end is being handled";
        });
        QObject::connect(&run, &R::failure_to_show,
                         [this](const QString& message) { announced << "failure_to_show(" + message + ")"; });
        QObject::connect(&run, &R::unit_released, [this] {
            announced << QStringLiteral("unit_released");
            EXPECT_EQ(run.reading_worker_thread(), nullptr) << "the port is free";
            EXPECT_EQ(run.current_step(), ReadingRunController::Step::between_units);
        });
        QObject::connect(&run, &R::run_finished, [this] { announced << QStringLiteral("run_finished"); });
        QObject::connect(&run, &R::new_table_row, [this](const Event& event) { rows << event.number; });
        QObject::connect(&run, &R::progress_changed, [this](int value) { progress << value; });
    }

    // The whole run, in a plain event loop.
    void read(const QList<int>& adresses)
    {
        ASSERT_FALSE(run.refusal(adresses, simulator.port_name(), false));
        clear_stored_events();
        run.start(simulator.port_name(), adresses);
        ASSERT_TRUE(wait_until([this] { return !run.is_run_in_progress(); }, 60s));
        EXPECT_EQ(run.current_step(), ReadingRunController::Step::idle);
    }

    QStringList statuses() const
    {
        QStringList list;
        for (const MZOReadingResult& result : run.results())
            list << QStringLiteral("%1 %2 %3/%4")
                        .arg(result.adress)
                        .arg(result.status)
                        .arg(result.received_events_count)
                        .arg(result.total_events_count);
        return list;
    }

    ReadingRunController run{codes, unacknowledged};
    QList<qint64> rows;
    QList<int> progress;
};

// Units follow one another, each started only once the previous worker has
// let go of the port; a unit without link does not end the run.
TEST_F(ReadingRunControllerTest, UnitsFollowOneAnotherAndASilentOneDoesNotEndTheRun)
{
    simulator.add_unit(1, generate_log(10, 1));
    simulator.add_unit(3, generate_log(5, 3));  // unit 2 does not exist: no answer
    read({1, 2, 3});

    EXPECT_EQ(announced, (QStringList{"unit_started(1)", "unit_finished(success)", "unit_released",
                                      "unit_started(2)", "unit_finished(error)", "unit_released",
                                      "unit_started(3)", "unit_finished(success)", "unit_released",
                                      "run_finished"}));
    EXPECT_EQ(statuses(), (QStringList{"1 Успешно 10/10", "2 Нет связи 0/0", "3 Успешно 5/5"}));
    EXPECT_EQ(rows.size(), 15);
    EXPECT_EQ(stored_events().size(), 15);
    // Unit 1's packets of 8 and 2, the end of unit 1, unit 2's end, unit 3's packet, its end.
    EXPECT_EQ(progress, (QList<int>{80, 100, 0, 0, 100, 0}));
    EXPECT_EQ(run.reading_worker_thread(), nullptr);
}

// Each unit's line quality counts what the unit saw: every request, and
// each failed attempt by its cause, as the simulated line injected them.
TEST_F(ReadingRunControllerTest, LineQualityCountsWhatTheLineDid)
{
    simulator.add_unit(1, generate_log(60, 1));
    RandomFaults faults;
    faults.seed = 5;
    faults.per_mille = 200;
    faults.kinds = {FaultKind::no_reply, FaultKind::exception, FaultKind::bad_crc};
    faults.max_faults = 6;
    simulator.set_random_faults(1, faults);
    read({1});

    ASSERT_EQ(statuses(), QStringList{"1 Успешно 60/60"});
    const LineQuality quality = run.results().at(0).quality;
    const InjectedFaults injected = simulator.injected_faults(1);
    EXPECT_GT(injected.total(), 2);
    EXPECT_EQ(quality.requests, int(simulator.requests().size()));
    EXPECT_EQ(quality.no_reply, injected.no_reply);
    EXPECT_EQ(quality.bad_crc, injected.bad_crc);
    EXPECT_EQ(quality.exception, injected.exception);
    EXPECT_EQ(quality.other, 0);
    EXPECT_GT(quality.slowest_reply_us, 0);
    EXPECT_LT(quality.slowest_reply_us, 1000000);
    EXPECT_TRUE(run.results().at(0).line_condition.isEmpty());
    EXPECT_TRUE(line_quality_text(quality).startsWith(
        QStringLiteral("запросов %1, сбоев %2").arg(quality.requests).arg(injected.total())));
}

// A unit without a single valid reply: the line is listened to and the
// result names what it carried; a unit that answered is not listened to.
TEST_F(ReadingRunControllerTest, AUnitWithoutAValidReplyNamesTheLine)
{
    config_logs(workdir.file(QStringLiteral("logs")));
    simulator.add_unit(2, generate_log(3, 2));
    simulator.update_faults(2, [](UnitFaults& f) { f.corrupt_crc = true; });
    read({1, 2});
    ASSERT_EQ(run.results().size(), 2);
    EXPECT_EQ(run.results().at(0).status, READING_STATUS_NO_LINK);
    EXPECT_EQ(run.results().at(0).line_condition, LINE_SILENCE_MSG);
    EXPECT_EQ(run.results().at(0).quality.no_reply, 3);
    EXPECT_EQ(run.results().at(1).line_condition, LINE_CRC_ERRORS_MSG);
    EXPECT_EQ(run.results().at(1).quality.bad_crc, 3);
    EXPECT_TRUE(log_records(workdir.file(QStringLiteral("logs/mzo.log")))
                    .contains(QStringLiteral("[WARNING] - МЗО-И 1 не дал ни одного верного ответа, на линии: %1")
                                  .arg(LINE_SILENCE_MSG)));
}

// A failure other than "Нет связи" ends the run; its message is for the user
// only in a one-address run, after the unit's end.
TEST_F(ReadingRunControllerTest, AFailureDuringThePacketsEndsTheRun)
{
    const struct {
        const char* name;
        QList<int> adresses;
        QStringList expected;
    } cases[] = {
        {"one address", {1},
         {"unit_started(1)", "unit_finished(error)", "failure_to_show(" + MZO_READING_ERROR_MSG + ")",
          "unit_released", "run_finished"}},
        {"two addresses", {1, 2}, {"unit_started(1)", "unit_finished(error)", "unit_released", "run_finished"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        announced.clear();
        simulator.add_unit(1, generate_log(20, 7));
        simulator.add_unit(2, generate_log(5, 8));
        simulator.update_faults(1, [](UnitFaults& f) { f.packets_before_silence = 1; });
        read(c.adresses);
        simulator.clear_faults(1);

        EXPECT_EQ(announced, c.expected);
        EXPECT_EQ(statuses(), QStringList{"1 Ошибка чтения 8/20"});
        EXPECT_TRUE(run.is_mzo_reading_canceled());
    }
}

// The user's cancel: the unit ends as cancelled with what it read, and no
// further unit starts.
TEST_F(ReadingRunControllerTest, ACancelEndsTheUnitAndSkipsTheRest)
{
    simulator.add_unit(1, generate_log(40, 2));
    simulator.add_unit(2, generate_log(5, 4));
    // As the progress dialog's "Отмена" does, as soon as the unit has started.
    QObject::connect(&run, &ReadingRunController::unit_started, [this](int adress) {
        if (adress == 1) {
            run.stop_unit();
            run.cancel_remaining_units();
        }
    });
    read({1, 2});

    EXPECT_EQ(announced, (QStringList{"unit_started(1)", "unit_finished(error)", "unit_released", "run_finished"}));
    ASSERT_EQ(run.results().size(), 1);
    EXPECT_EQ(run.results()[0].status, QStringLiteral("Отмена"));
    EXPECT_EQ(stored_events().size(), rows.size()) << "what was read stays";
    for (const RequestRecord& request : simulator.requests())
        EXPECT_NE(request.address, 2) << "unit 2 was never tried";
}

// A receiver may hold the unit's end as long as it likes (the window shows
// the unit's result there, in a modal loop): the next unit waits for it.
TEST_F(ReadingRunControllerTest, TheNextUnitWaitsForTheReceiversOfTheUnitsEnd)
{
    simulator.add_unit(1, generate_log(3, 5));
    simulator.add_unit(2, generate_log(3, 6));
    bool holding = false;
    QObject::connect(&run, &ReadingRunController::unit_finished, [&] {
        holding = true;
        QTest::qWait(300);  // a nested loop, as a dialog's; its length is no subject here
        holding = false;
    });
    QObject::connect(&run, &ReadingRunController::unit_started,
                     [&] { EXPECT_FALSE(holding) << "started inside the previous unit's end"; });
    read({1, 2});

    EXPECT_EQ(statuses(), (QStringList{"1 Успешно 3/3", "2 Успешно 3/3"}));
    EXPECT_EQ(announced.count(QStringLiteral("unit_released")), 2);
}

// A receiver of the unit's end that throws (here when the unit's end is
// handed over as the worker would hand it): the run ends where it stands,
// its worker stopped, no further unit, the worker's late news ignored; the
// next run goes as usual.
TEST_F(ReadingRunControllerTest, AReceiverThatThrowsEndsTheRunWhereItStands)
{
    simulator.add_unit(1, generate_log(2000, 5));
    simulator.add_unit(2, generate_log(3, 6));
    bool thrown = false;
    QObject::connect(&run, &ReadingRunController::unit_finished, [&thrown] {
        if (!thrown) {
            thrown = true;
            throw std::runtime_error("receiver");
        }
    });
    ASSERT_FALSE(run.refusal({1, 2}, simulator.port_name(), false));
    clear_stored_events();
    run.start(simulator.port_name(), {1, 2});
    ASSERT_TRUE(wait_until([this] { return !rows.isEmpty(); })) << "unit 1 is being read";

    EXPECT_THROW(run.take_unit_end(false), std::runtime_error);
    EXPECT_FALSE(run.is_run_in_progress());
    EXPECT_TRUE(run.is_mzo_reading_canceled());
    // Released after every signal its worker sent.
    ASSERT_TRUE(wait_until([this] { return run.reading_worker_thread() == nullptr; })) << "the worker has ended";
    EXPECT_EQ(announced, (QStringList{"unit_started(1)", "unit_finished(success)"}));
    EXPECT_TRUE(run.results().isEmpty()) << "no late status";

    announced.clear();
    read({2});
    EXPECT_EQ(statuses(), (QStringList{"2 Успешно 3/3"}));
    EXPECT_EQ(announced.last(), QStringLiteral("run_finished"));
}

}  // namespace

#endif  // Q_OS_UNIX
