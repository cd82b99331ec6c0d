// Filtering: the store's events that meet the ticked criteria, the reset, the
// event-code list, the button's rule and bad text in a field.
#include "log/logs_configs.h"
#include "store/crud.h"
#include "support/file_contents.h"
#include "support/modal_helpers.h"
#include "support/table_rows.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Each test runs against a freshly built window with its log inside the test's working directory.
// Building the window empties the store, so events go in afterwards through store_events(). A test
// then sets fields and boxes, calls filter() or cancel_filtering(), and reads the outcome from the
// table, the label, the button and the log.
class FilterTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        config_logs(workdir.file(QStringLiteral("logs")));
        make_window();
    }

    // Four events; numbers 2 and 3 are one second apart.
    void store_events()
    {
        // After the number and the time come the code, МЗО, channel and additional parameter; ПВН
        // and АУ are not passed. The last number of event 3, 4294967295, is the largest unsigned
        // 32-bit value.
        insert_events(*store, {
            make_event(1, "2024.01.01 00:00:00", 148, 1, 0, 0, "Норма"),
            make_event(2, "2024.06.15 12:30:45", 106, 3, 5, 7, "Пожар в зоне"),
            make_event(3, "2024.06.15 12:30:46", 148, 3, 0, 4294967295u, "Норма"),
            make_event(4, "2025.01.01 08:00:00", 100, 2, 5, 7, ""),
        });
        // The insert above goes straight to the store, so the code list has to be refilled by
        // hand, and after it, or the new codes would not be in it.
        window->update_event_code_filter();
    }

    const MainWindowUi& ui() const { return window->widgets(); }

    // The numbers of the rows shown, top to bottom.
    QList<qint64> shown_numbers() const { return first_column_numbers(*ui().table->model()); }

    QString log_text() const { return read_text(workdir.file(QStringLiteral("logs/mzo.log"))); }
};

// Inside a gtest macro the commas of QList<qint64>{3, 2} would split it into two arguments; the
// parentheses of this call keep them together.
QList<qint64> list(std::initializer_list<qint64> numbers)
{
    return QList<qint64>(numbers);
}

// The milliseconds are added apart because the shown format stops at seconds: "12:30:45" with 700
// stores 12:30:45.700 while the field still reads 12:30:45.
void set_edit(QDateTimeEdit* edit, const QString& shown, int msec)
{
    QDateTime value = QDateTime::fromString(shown, QStringLiteral("yyyy.MM.dd HH:mm:ss"));
    edit->setDateTime(value.addMSecs(msec));
}

// All cases share one window and one store, so the loop has to undo the previous case's ticks and
// texts before it applies the next.
TEST_F(FilterTest, CriteriaSelectStoredEventsAndSetTheLabel)
{
    store_events();
    const MainWindowUi& u = ui();
    // Four events give three entries because 148 occurs twice. They are ordered by code, not by
    // insertion (148, 106, 148, 100), and an empty description leaves "100 - ".
    EXPECT_EQ(u.filter_event_code->count(), 3);
    EXPECT_EQ(u.filter_event_code->itemText(0), QStringLiteral("100 - "));
    EXPECT_EQ(u.filter_event_code->itemText(1), QStringLiteral("106 - Пожар в зоне"));
    EXPECT_EQ(u.filter_event_code->itemText(2), QStringLiteral("148 - Норма"));
    EXPECT_EQ(u.filter_event_code->currentIndex(), 0);

    struct Case {
        const char* name;
        std::function<void()> set;
        QList<qint64> rows;  // sorted by "№", descending
        QString label;
    };
    // With no box ticked the label gives the bare total; in the cases with a ticked box it gives
    // "shown из stored", even when nothing is left to show.
    const std::vector<Case> cases = {
        {"no box ticked", [] {}, list({4, 3, 2, 1}), "Количество записей: 4"},
        {"unticked fields count for nothing",
         [&] { u.filter_mzo->setText("3"); u.filter_au->setText("abc"); }, list({4, 3, 2, 1}),
         "Количество записей: 4"},
        {"date range, both ends included, whole seconds",
         [&] {
             // The lower bound is 45.700, later than event 2 at 45.000. The event is still
             // expected, so the milliseconds must not take part in the comparison.
             set_edit(u.filter_datetime_from, "2024.06.15 12:30:45", 700);
             set_edit(u.filter_datetime_to, "2024.06.15 12:30:46", 0);
             u.checkbox_datetime->setChecked(true);
         },
         list({3, 2}), "Количество записей: 2 из 4"},
        {"reversed date range",
         [&] {
             // The bounds are not swapped: no time is both at or after :46 and at or before :45,
             // so the result is empty.
             set_edit(u.filter_datetime_from, "2024.06.15 12:30:46", 0);
             set_edit(u.filter_datetime_to, "2024.06.15 12:30:45", 0);
             u.checkbox_datetime->setChecked(true);
         },
         list({}), "Количество записей: 0 из 4"},
        {"МЗО with an empty channel field",
         [&] {
             // Spaces and a plus sign are accepted, so this reads as 3. The ticked but empty
             // channel field sets no condition: events 2 and 3 have channels 5 and 0, and both
             // stay.
             u.filter_mzo->setText(" +3 ");
             u.checkbox_mzo->setChecked(true);
             u.checkbox_channel->setChecked(true);
         },
         list({3, 2}), "Количество записей: 2 из 4"},
        {"channel and additional parameter",
         [&] {
             u.filter_channel->setText("5");
             u.checkbox_channel->setChecked(true);
             u.filter_add_param->setText("7");
             u.checkbox_add_param->setChecked(true);
         },
         list({4, 2}), "Количество записей: 2 из 4"},
        {"largest additional parameter",
         [&] {
             // This value does not fit a signed 32-bit integer, so the field has to be read into a
             // wider or unsigned type.
             u.filter_add_param->setText("4294967295");
             u.checkbox_add_param->setChecked(true);
         },
         list({3}), "Количество записей: 1 из 4"},
        {"ПВН and АУ",
         [&] {
             // A negative number counts as a whole number: the filter runs and finds nothing
             // instead of warning.
             u.filter_pvn->setText("2");
             u.checkbox_pvn->setChecked(true);
             u.filter_au->setText("-3");
             u.checkbox_au->setChecked(true);
         },
         list({}), "Количество записей: 0 из 4"},
        {"code entry 148",
         [&] {
             // Index 2 is "148 - Норма", as checked at the top of the test; events 1 and 3 carry
             // that code.
             u.filter_event_code->setCurrentIndex(2);
             u.checkbox_event_code->setChecked(true);
         },
         list({3, 1}), "Количество записей: 2 из 4"},
    };
    for (const Case& c : cases) {
        for (QCheckBox* box : {u.checkbox_datetime, u.checkbox_mzo, u.checkbox_pvn, u.checkbox_au,
                               u.checkbox_channel, u.checkbox_event_code, u.checkbox_add_param})
            box->setChecked(false);
        // The date edits and the code list keep the previous case's values; with their boxes
        // unticked those have no effect.
        for (QLineEdit* field : {u.filter_mzo, u.filter_pvn, u.filter_au, u.filter_channel,
                                 u.filter_add_param})
            field->clear();
        c.set();
        window->filter();
        EXPECT_EQ(shown_numbers(), c.rows) << c.name;
        EXPECT_EQ(u.label_count_of_log_entries->text(), c.label) << c.name;
        EXPECT_TRUE(u.table->isSortingEnabled()) << c.name;
        EXPECT_FALSE(u.btn_filter->isEnabled()) << c.name;
    }
    EXPECT_EQ(u.filter_datetime_from->time().msec(), 0) << "the edits were set as the cases say";

    const QString log = log_text();
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO] - Старт фильтрации\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO] - Фильтры успешно применены\"")));
}

TEST_F(FilterTest, EmptyStoreAndResetKeepTheFields)
{
    const MainWindowUi& u = ui();
    window->update_event_code_filter();
    EXPECT_EQ(u.filter_event_code->count(), 0);
    window->filter();
    EXPECT_EQ(u.label_count_of_log_entries->text(), QStringLiteral("Количество записей: 0"));

    // Typing with an empty store leaves the button disabled.
    QTest::keyClicks(u.filter_mzo, QStringLiteral("3"));
    EXPECT_FALSE(u.btn_filter->isEnabled());

    store_events();
    // The field still holds the "3" typed above, so ticking the box is enough to select events 2
    // and 3.
    u.checkbox_mzo->setChecked(true);
    window->filter();
    // An assertion, because the reset below proves something only if rows were hidden before it.
    ASSERT_EQ(shown_numbers(), list({3, 2}));

    window->cancel_filtering();
    EXPECT_EQ(shown_numbers(), list({4, 3, 2, 1}));
    EXPECT_EQ(u.label_count_of_log_entries->text(), QStringLiteral("Количество записей: 4"));
    EXPECT_FALSE(u.btn_filter->isEnabled());
    EXPECT_TRUE(u.table->isSortingEnabled());
    // The reset shows every row but leaves the criterion itself, text and tick, in place for the
    // next filter().
    EXPECT_EQ(u.filter_mzo->text(), QStringLiteral("3"));
    EXPECT_TRUE(u.checkbox_mzo->isChecked());
    // "cброс" with a Latin "c".
    EXPECT_TRUE(log_text().contains(
        QStringLiteral("[INFO] - Старт фильтрации (\u0063брос всех фильтров)\"")));
}

TEST_F(FilterTest, ButtonIsEnabledByAnyChangeWhileEventsAreStored)
{
    store_events();
    const MainWindowUi& u = ui();
    // The refill of the code list selected its first entry, which enabled the button.
    EXPECT_TRUE(u.btn_filter->isEnabled());

    // Each entry must really change a value, or no change signal is sent. For the code list, 1 +
    // index % 2 turns 0 into 1, 1 into 2 and 2 into 1, so it never picks the current entry.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"МЗО text", [&] { QTest::keyClicks(u.filter_mzo, "1"); }},
        {"ПВН text", [&] { QTest::keyClicks(u.filter_pvn, "1"); }},
        {"АУ text", [&] { QTest::keyClicks(u.filter_au, "1"); }},
        {"channel text", [&] { QTest::keyClicks(u.filter_channel, "1"); }},
        {"additional parameter text", [&] { QTest::keyClicks(u.filter_add_param, "1"); }},
        {"date from", [&] { u.filter_datetime_from->setDateTime(u.filter_datetime_from->dateTime().addDays(-1)); }},
        {"date to", [&] { u.filter_datetime_to->setDateTime(u.filter_datetime_to->dateTime().addDays(1)); }},
        {"code entry", [&] { u.filter_event_code->setCurrentIndex(1 + u.filter_event_code->currentIndex() % 2); }},
        {"date box", [&] { u.checkbox_datetime->toggle(); }},
        {"МЗО box", [&] { u.checkbox_mzo->toggle(); }},
        {"ПВН box", [&] { u.checkbox_pvn->toggle(); }},
        {"АУ box", [&] { u.checkbox_au->toggle(); }},
        {"channel box", [&] { u.checkbox_channel->toggle(); }},
        {"code box", [&] { u.checkbox_event_code->toggle(); }},
        {"additional parameter box", [&] { u.checkbox_add_param->toggle(); }},
    };
    for (const auto& [name, change] : changes) {
        // The reset disables the button again, so that each change has to enable it by itself.
        window->cancel_filtering();
        ASSERT_FALSE(u.btn_filter->isEnabled()) << name;
        change();
        EXPECT_TRUE(u.btn_filter->isEnabled()) << name;
    }
}

TEST_F(FilterTest, TextThatIsNoWholeNumberWarnsAndChangesNothing)
{
    store_events();
    const MainWindowUi& u = ui();
    // Fills the table with all four rows, which the checks in the loop expect to find untouched.
    window->cancel_filtering();
    u.checkbox_channel->setChecked(true);  // enables the button

    struct Case {
        QLineEdit* field;
        QCheckBox* box;
        QString text;
        QString caption;
    };
    // The texts fail in different ways: a fraction, letters, a decimal point, a sign without
    // digits, and twenty nines, which exceed even an unsigned 64-bit integer.
    const std::vector<Case> cases = {
        {u.filter_mzo, u.checkbox_mzo, "1/3", "«МЗО-И»"},
        {u.filter_pvn, u.checkbox_pvn, "abc", "«ПВН-И»"},
        {u.filter_au, u.checkbox_au, "1.5", "«АУ»"},
        {u.filter_channel, u.checkbox_channel, "+", "«Канал»"},
        {u.filter_add_param, u.checkbox_add_param, "99999999999999999999", "«Доп. параметр»"},
    };
    for (const Case& c : cases) {
        c.field->setText(c.text);
        c.box->setChecked(true);
        QString title;
        QString text;
        // Set up before filter(), because the message box blocks inside that call. The lambda
        // copies what the box shows and closes it, which lets filter() return. If no box appears,
        // both strings stay empty and the checks below fail.
        when_modal_appears([&](QWidget* modal) {
            auto box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            box->close();
        });
        window->filter();

        EXPECT_EQ(title, QStringLiteral("Ошибка")) << c.text.toStdString();
        EXPECT_TRUE(text.contains(c.caption)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("целое число"))) << text.toStdString();
        EXPECT_EQ(shown_numbers(), list({4, 3, 2, 1}));
        EXPECT_EQ(u.label_count_of_log_entries->text(), QStringLiteral("Количество записей: 4"));
        EXPECT_TRUE(u.btn_filter->isEnabled());
        EXPECT_TRUE(log_text().contains(QStringLiteral("[WARNING] - Ошибка фильтрации. ")));
        EXPECT_EQ(count_events(*store), 4);
        // The bad text stays in its field; unticking the box keeps it from being the one reported
        // in the next case.
        c.box->setChecked(false);
    }
}

}  // namespace
