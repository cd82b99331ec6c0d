#include "ui/content_widths.h"

#include "core/event_columns.h"

#include <QDateTimeEdit>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <algorithm>

namespace {

// Width a column needs to show `text` whole in its cells: the text with its
// margins, and the grid line, as the view itself sizes a column to contents.
int cell_width_for(const QTableView& table, const QString& text)
{
    QStyleOptionViewItem option;
    option.initFrom(&table);
    option.font = table.font();
    option.fontMetrics = table.fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.displayAlignment = Qt::AlignCenter;
    const int width =
        table.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &table).width();
    return table.showGrid() ? width + 1 : width;
}

// The widest value an event column ordinarily shows.
QString widest_value(int column)
{
    return column >= 0 && column < EVENT_COLUMN_COUNT ? QString::fromUtf8(EVENT_COLUMNS[column].widest) : QString();
}

// The header's width for its text, with room for the sort arrow.
int header_width(const QTableView& table, int column)
{
    QHeaderView* header = table.horizontalHeader();
    const bool arrow_shown = header->isSortIndicatorShown();
    header->setSortIndicatorShown(true);
    const int width = header->sectionSizeHint(column);
    header->setSortIndicatorShown(arrow_shown);
    return width;
}

}  // namespace

int width_for_content(int stated_width, int content_width)
{
    return std::max(stated_width, content_width);
}

void set_minimum_width_for_content(QDateTimeEdit& edit, int stated_width)
{
    edit.setMinimumWidth(width_for_content(stated_width, edit.sizeHint().width()));
}

int column_content_width(const QTableView& table, int column)
{
    int width = table.horizontalHeader()->sectionSizeHint(column);
    const QAbstractItemModel* model = table.model();
    for (int row = 0; model && row < model->rowCount(); ++row)
        width = std::max(width, cell_width_for(table, model->index(row, column).data().toString()));
    return width;
}

void set_column_width_for_content(QTableView& table, int column, int stated_width)
{
    int content_width = header_width(table, column);
    const QString value = widest_value(column);
    if (!value.isEmpty())
        content_width = std::max(content_width, cell_width_for(table, value));
    table.setColumnWidth(column, width_for_content(stated_width, content_width));
}
