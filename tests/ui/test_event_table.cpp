// The window's event table: the slots that fill it, and its cells under
// every locale (the model's own tests are in table/test_event_table_model.cpp).
#include "window_fixture.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

QList<qint64> list(std::initializer_list<qint64> numbers)
{
    return QList<qint64>(numbers);
}

TEST_F(WindowTest, SlotsAppendAndMonitoringPutsNewestFirst)
{
    MainWindow& w = make_window();
    QTableView* view = w.widgets().table;
    w.add_row_in_table(make_event(1, "2024.01.01 00:00:00", 148));
    w.add_row_in_table(make_event(2, "2024.01.01 00:00:01", 148));
    for (qint64 number : {5, 6, 7})
        w.monitoring_add_row_in_table(make_event(number, "2024.01.02 00:00:00", 106));

    QList<qint64> numbers;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        numbers.append(view->model()->index(row, 0).data(Qt::EditRole).toLongLong());
    EXPECT_EQ(numbers, list({7, 6, 5, 1, 2}));
}

// The stated forms have ASCII digits; a locale with digits of its own (Arabic)
// changes neither the table's cells nor the filter's date-time edits, while a
// locale with ASCII digits keeps its grouping in the number cells.
TEST_F(WindowTest, CellsAndFilterDatesKeepAsciiDigitsUnderEveryLocale)
{
    const struct {
        QLocale locale;
        QString number;
        QString parameter;
    } cases[] = {
        {QLocale(QLocale::Arabic, QLocale::Egypt), QStringLiteral("65535"), QStringLiteral("4294967295")},
        {QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("65\u00a0535"),
         QStringLiteral("4\u00a0294\u00a0967\u00a0295")},
    };
    ASSERT_NE(cases[0].locale.zeroDigit(), QLatin1Char('0'));
    const QLocale previous;
    struct RestoreLocale {
        QLocale locale;
        ~RestoreLocale() { QLocale::setDefault(locale); }
    } restore{previous};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        MainWindow& w = make_window();
        const MainWindowUi& ui = w.widgets();
        QTableView* view = ui.table;
        ASSERT_EQ(view->locale(), c.locale);
        w.add_row_in_table(make_event(65535, "2026.12.15 12:15:59", 148, 40, 15, 4294967295u));

        const QStringList expected = {c.number,              QStringLiteral("2026.12.15 12:15:59"),
                                      QStringLiteral("40"),    QStringLiteral("2"),
                                      QStringLiteral("3"),     QStringLiteral("15"),
                                      QStringLiteral("148"),   c.parameter};
        for (int column = 0; column < expected.size(); ++column) {
            const QModelIndex index = view->model()->index(0, column);
            // What the view's delegate shows, in the view's locale as the view passes it.
            auto delegate = qobject_cast<QStyledItemDelegate*>(view->itemDelegate(index));
            ASSERT_NE(delegate, nullptr);
            EXPECT_EQ(delegate->displayText(index.data(Qt::DisplayRole), view->locale()), expected[column])
                << column;
        }

        for (QDateTimeEdit* edit : {ui.filter_datetime_from, ui.filter_datetime_to}) {
            edit->setDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
            EXPECT_EQ(edit->text(), QStringLiteral("2024.01.02 03:04:05"));
            // The calendar pop-up keeps the user's language.
            EXPECT_EQ(edit->calendarWidget()->locale(), c.locale);
        }
    }
}

}  // namespace
