// The event table's model: its cells and colours, the two fills, and sorting
// as a table widget sorts.
#include "core/colour_names.h"
#include "ui/styles.h"
#include "ui/table/event_table_model.h"
#include "ui/table/table_rows.h"
#include "ui/window_fixture.h"

#include <QBrush>
#include <QHeaderView>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const CodesDictionary CODES = {
    {100, {QString(), QStringLiteral("Red")}},
    {106, {QStringLiteral("Пожар в зоне"), QStringLiteral("red")}},
    {148, {QStringLiteral("Норма"), QStringLiteral("LightGreen")}},
};

// A table view over an event model, as the window builds it.
struct Table {
    explicit Table(const CodesDictionary& codes = CODES)
        : model(std::make_shared<const CodesDictionary>(codes))
    {
        view.setModel(&model);
        view.setItemDelegate(new AlignCenterDelegate(&view));
        view.horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    }
    QVariant cell(int row, int column, int role = Qt::EditRole) const
    {
        return model.data(model.index(row, column), role);
    }
    QList<qint64> numbers() const
    {
        QList<qint64> result;
        for (int row = 0; row < model.rowCount(); ++row)
            result.append(cell(row, EventTableModel::NUMBER).toLongLong());
        return result;
    }
    QString shown(int row, int column) const
    {
        return QStyledItemDelegate().displayText(cell(row, column, Qt::DisplayRole), QLocale::c());
    }

    EventTableModel model;
    QTableView view;
};

QList<qint64> list(std::initializer_list<qint64> numbers)
{
    return QList<qint64>(numbers);
}

TEST(EventTableRows, CellsHoldValuesAndTheCodesColour)
{
    Table table;
    fill_table_rows(table.view,
                    make_event(70000, "2023.03.05 14:07:09", 106, 3, 4, 4294967295u, "Пожар в зоне"));
    fill_table_rows(table.view, make_event(2, "2023.03.05 14:07:10", 100, 1, 0, 0, ""));

    ASSERT_EQ(table.model.rowCount(), 2);
    ASSERT_EQ(table.model.columnCount(), 9);
    // Integer cells hold the integer itself, in the display and the edit role.
    const std::vector<std::pair<int, qint64>> integers = {
        {EventTableModel::NUMBER, 70000}, {EventTableModel::MZO, 3},
        {EventTableModel::PVN, 2},        {EventTableModel::AU, 3},
        {EventTableModel::CHANNEL, 4},    {EventTableModel::EVENT_CODE, 106},
        {EventTableModel::ADDIT_PARAM, 4294967295},
    };
    for (const auto& [column, value] : integers) {
        for (int role : {Qt::DisplayRole, Qt::EditRole}) {
            const QVariant cell = table.cell(0, column, role);
            EXPECT_NE(cell.userType(), QMetaType::QString) << column;
            EXPECT_EQ(cell.toLongLong(), value) << column;
        }
    }
    EXPECT_EQ(table.shown(0, EventTableModel::ADDIT_PARAM), QStringLiteral("4294967295"));
    EXPECT_EQ(table.shown(0, EventTableModel::NUMBER), QStringLiteral("70000"));
    EXPECT_EQ(table.cell(0, EventTableModel::DATE_TIME).toString(), QStringLiteral("2023.03.05 14:07:09"));
    EXPECT_EQ(table.cell(0, EventTableModel::DESCRIPTION).toString(), QStringLiteral("Пожар в зоне"));

    // A code without a description: an empty description cell, still coloured.
    EXPECT_EQ(table.cell(1, EventTableModel::DESCRIPTION).toString(), QString());
    for (int column = 0; column < EventTableModel::COLUMN_COUNT; ++column) {
        EXPECT_EQ(table.cell(0, column, Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
        EXPECT_EQ(table.cell(1, column, Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
    }
}

TEST(EventTableRows, CodeMissingFromTheDictionaryGetsCode148sColourOrNone)
{
    Table with_148;
    fill_table_rows(with_148.view, make_event(1, "2024.01.01 00:00:00", 555, 1, 0, 9, "импорт"));
    monitoring_fill_table_rows(with_148.view, make_event(2, "2024.01.01 00:00:01", 556));
    ASSERT_EQ(with_148.model.rowCount(), 2);
    EXPECT_EQ(with_148.cell(1, EventTableModel::EVENT_CODE).toLongLong(), 555);
    EXPECT_EQ(with_148.cell(1, EventTableModel::ADDIT_PARAM).toLongLong(), 9);
    EXPECT_EQ(with_148.cell(1, EventTableModel::DESCRIPTION).toString(), QStringLiteral("импорт"));
    for (int row : {0, 1})
        for (int column = 0; column < EventTableModel::COLUMN_COUNT; ++column)
            EXPECT_EQ(with_148.cell(row, column, Qt::BackgroundRole).value<QBrush>().color(),
                      QColor(QStringLiteral("lightgreen")));

    CodesDictionary without_148 = CODES;
    without_148.remove(148);
    Table bare(without_148);
    fill_table_rows(bare.view, make_event(1, "2024.01.01 00:00:00", 555));
    monitoring_fill_table_rows(bare.view, make_event(2, "2024.01.01 00:00:01", 556));
    ASSERT_EQ(bare.model.rowCount(), 2);
    for (int column = 0; column < EventTableModel::COLUMN_COUNT; ++column)
        EXPECT_FALSE(bare.cell(0, column, Qt::BackgroundRole).isValid());
    EXPECT_EQ(bare.cell(0, EventTableModel::DATE_TIME).toString(), QStringLiteral("2024.01.01 00:00:01"));
}

TEST(EventTableRows, SortsLikeATableWidget)
{
    Table table;
    table.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table.view));
    // Equal dates in rows 2 and 10 show that the sort is stable.
    fill_table_rows(table.view, make_event(10, "2024.01.01 00:00:00", 148, 1, 0, 0, "Норма"));
    fill_table_rows(table.view, make_event(2, "2023.12.31 23:59:59", 148, 1, 0, 0, "Норма"));
    fill_table_rows(table.view, make_event(1, "2024.01.01 00:00:00", 106, 1, 0, 0, "Пожар в зоне"));
    fill_table_rows(table.view, make_event(3, "2023.01.02 00:00:00", 100, 1, 0, 0, ""));
    table.view.setCurrentIndex(table.model.index(1, 0));  // number 2

    // Switching sorting on sorts by "№", descending, until a header is clicked.
    table.view.setSortingEnabled(true);
    EXPECT_EQ(table.numbers(), list({10, 3, 2, 1}));
    EXPECT_EQ(table.view.currentIndex().data().toLongLong(), 2) << "the current cell follows its row";
    table.view.sortByColumn(EventTableModel::NUMBER, Qt::AscendingOrder);
    EXPECT_EQ(table.numbers(), list({1, 2, 3, 10}));
    table.view.sortByColumn(EventTableModel::DATE_TIME, Qt::AscendingOrder);
    EXPECT_EQ(table.numbers(), list({3, 2, 1, 10}));
    table.view.sortByColumn(EventTableModel::DATE_TIME, Qt::DescendingOrder);
    EXPECT_EQ(table.numbers(), list({1, 10, 2, 3}));
    table.view.sortByColumn(EventTableModel::DESCRIPTION, Qt::AscendingOrder);
    EXPECT_EQ(table.numbers(), list({3, 10, 2, 1}));

    // A click on "Код события" sorts by it, ascending on the first click.
    QHeaderView* header = table.view.horizontalHeader();
    const QPoint code_header(header->sectionViewportPosition(EventTableModel::EVENT_CODE) + 5,
                             header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, code_header);
    EXPECT_EQ(header->sortIndicatorSection(), EventTableModel::EVENT_CODE);
    EXPECT_EQ(table.numbers(), list({3, 1, 10, 2}));

    // With sorting off, rows go where they are put and the others stay.
    table.view.setSortingEnabled(false);
    fill_table_rows(table.view, make_event(4, "2022.01.01 00:00:00", 100));
    monitoring_fill_table_rows(table.view, make_event(5, "2022.01.01 00:00:00", 148));
    EXPECT_EQ(table.numbers(), list({5, 3, 1, 10, 2, 4}));

    // Switching it on again re-sorts by the clicked header (stable: 3 before 4).
    table.view.setSortingEnabled(true);
    EXPECT_EQ(table.numbers(), list({3, 4, 1, 5, 10, 2}));

    // A row added while sorting is on goes where the sort puts it, ahead of its equals.
    fill_table_rows(table.view, make_event(6, "2022.01.01 00:00:00", 106));
    EXPECT_EQ(table.numbers(), list({3, 4, 6, 1, 5, 10, 2}));
}

}  // namespace

// The workbook fills a row with the colour the table paints it: every name
// QColor knows (any case, with blanks), the hexadecimal forms, and none for
// a name QColor refuses or one it paints transparent.
TEST(EventTableRows, WorkbookColoursAreTheTablesColours)
{
    QStringList names = QColor::colorNames();
    names << QStringLiteral("LightGreen") << QStringLiteral("light green") << QStringLiteral(" red ")
          << QStringLiteral("#abc") << QStringLiteral("#a1B2c3") << QStringLiteral("#80a1b2c3")
          << QStringLiteral("#12345") << QStringLiteral("нет такого") << QString() << QStringLiteral("#ggg");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QColor table(name.trimmed());
        const std::optional<quint32> workbook = colour_rgb(name);
        const bool painted = table.isValid() && table.alpha() != 0;
        ASSERT_EQ(workbook.has_value(), painted);
        if (painted) {
            EXPECT_EQ(*workbook, table.rgb() & 0xFFFFFF);
        }
    }
}

// What the workbook export reads from a row is the event the row was made of.
TEST(EventTableRows, EventOfARowIsTheEventItShows)
{
    Table table;
    const Event event = make_event(70000, "2024.12.31 23:59:59", 3, 40, 2, 4294967295, "Пожар");
    fill_table_rows(table.view, make_event(1, "2024.01.01 00:00:00", 101));
    fill_table_rows(table.view, event);
    table.model.sort(EventTableModel::NUMBER, Qt::DescendingOrder);
    Event shown = table.model.shown_event(0);
    EXPECT_EQ(shown, event);
}
