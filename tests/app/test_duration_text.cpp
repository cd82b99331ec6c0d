// The one duration formatter in each of its forms: the reading's times, the
// status bar's running time and the scan's seconds.
#include "app/duration_text.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(DurationText, EveryForm)
{
    const struct {
        std::chrono::milliseconds duration;
        DurationForm form;
        QString text;
    } cases[] = {
        // The reading's times: the hours go on past a day.
        {0s, DurationForm::clock, "00:00:00"},
        {59s, DurationForm::clock, "00:00:59"},
        {3599s, DurationForm::clock, "00:59:59"},
        {86399s, DurationForm::clock, "23:59:59"},
        {86400s, DurationForm::clock, "24:00:00"},
        {86401s, DurationForm::clock, "24:00:01"},
        {25h + 1s, DurationForm::clock, "25:00:01"},
        {100h + 61s, DurationForm::clock, "100:01:01"},
        {-5s, DurationForm::clock, "00:00:00"},
        {1999ms, DurationForm::clock, "00:00:01"},  // whole seconds, rounded down
        // The status bar's running time: whole days in front from one day on.
        {1s, DurationForm::days_and_clock, "00:00:01"},
        {86399s, DurationForm::days_and_clock, "23:59:59"},
        {86400s, DurationForm::days_and_clock, "1:00:00:00"},
        {90061s, DurationForm::days_and_clock, "1:01:01:01"},
        {31 * 86400s, DurationForm::days_and_clock, "31:00:00:00"},
        {40 * 86400s, DurationForm::days_and_clock, "40:00:00:00"},
        {100 * 86400s + 3599s, DurationForm::days_and_clock, "100:00:59:59"},
        // The scan's seconds: one decimal, a full stop, no group separator.
        {0ms, DurationForm::seconds, "0.0"},
        {7500ms, DurationForm::seconds, "7.5"},
        {12340ms, DurationForm::seconds, "12.3"},
        {1234567ms, DurationForm::seconds, "1234.6"},
        {-5ms, DurationForm::seconds, "0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(duration_text(c.duration, c.form), c.text) << c.duration.count() << " ms, form " << int(c.form);
}

}  // namespace
