#include "ui/dialogs/success_reading_multiple_dialog.h"

#include "app/reading_result.h"
#include "ui/content_widths.h"
#include "ui/dialogs/window_logo.h"
#include "ui/styles.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const int STATED_WIDTH = 370;
// Rows beyond these scroll (a run reads at most 40 units).
const int MOST_ROWS_SHOWN = 10;

}  // namespace

SuccessReadingMultipleDialog::SuccessReadingMultipleDialog()
{
    setModal(true);
    setWindowTitle(QStringLiteral("Результаты чтения МЗО-И"));
    set_window_logo(*this);
    setWindowFlags(Qt::WindowTitleHint);
    setFixedWidth(STATED_WIDTH);

    table = new QTableWidget;
    table->setObjectName(QStringLiteral("table"));
    table->setColumnCount(READING_RESULT_COLUMN_COUNT);
    QStringList titles;
    for (const ReadingResultColumn& column : READING_RESULT_COLUMNS)
        titles << QString::fromUtf8(column.title);
    table->setHorizontalHeaderLabels(titles);
    for (int column = 0; column + 1 < READING_RESULT_COLUMN_COUNT; ++column)
        table->setColumnWidth(column, READING_RESULT_COLUMNS[column].width);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setItemDelegate(new AlignCenterDelegate(table));

    label_count_of_logs_statistic = new QLabel(QStringLiteral("Итого записей:"));
    label_count_of_logs_statistic->setObjectName(QStringLiteral("label_count_of_logs_statistic"));
    label_final_loading_time = new QLabel(QStringLiteral("Общее время чтения:"));
    label_final_loading_time->setObjectName(QStringLiteral("label_final_loading_time"));

    btn_ok = new QPushButton(QStringLiteral("Ок"));
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    connect(btn_ok, &QPushButton::clicked, this, &QDialog::close);
    auto ok_row = new QHBoxLayout;
    ok_row->addWidget(btn_ok, 0, Qt::AlignHCenter);

    auto layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addSpacing(10);
    layout->addWidget(label_count_of_logs_statistic);
    layout->addSpacing(10);
    layout->addWidget(label_final_loading_time);
    layout->addSpacing(10);
    layout->addLayout(ok_row);
}

void SuccessReadingMultipleDialog::fit_to_content()
{
    // Every row counts, not only those the view shows now (the dialog is
    // already on the screen when it is filled).
    const int last = table->columnCount() - 1;
    int columns_width = 0;
    for (int column = 0; column < last; ++column) {
        const int stated = table->columnWidth(column);
        table->setColumnWidth(column, width_for_content(stated, column_content_width(*table, column)));
        columns_width += table->columnWidth(column);
    }
    // The last column stretches over what is left; it starts at its
    // content's width, for a stretched column stays at least as wide as it
    // was (at first the header's default, wider than the dialog leaves it).
    table->setColumnWidth(last, column_content_width(*table, last));
    columns_width += table->columnWidth(last);

    // Every row shows up to MOST_ROWS_SHOWN; more scroll, and the scroll bar
    // takes its width beside the columns rather than from them. The bars are
    // set, not left to the view: one that appears for a moment while the
    // dialog grows would take room that the other then has to make up for.
    const int rows = table->rowCount();
    const int shown_rows = std::min(rows, MOST_ROWS_SHOWN);
    int rows_height = 0;
    for (int row = 0; row < shown_rows; ++row)
        rows_height += table->rowHeight(row);
    const int frame = 2 * table->frameWidth();
    table->setMinimumHeight(table->horizontalHeader()->sizeHint().height() + rows_height + frame);
    const bool scrolls = rows > shown_rows;
    table->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int scroll_bar = scrolls ? table->verticalScrollBar()->sizeHint().width() : 0;

    const QMargins margins = layout()->contentsMargins();
    const int needed = table->verticalHeader()->sizeHint().width() + frame + columns_width + scroll_bar +
                       margins.left() + margins.right();
    setFixedWidth(width_for_content(STATED_WIDTH, needed));
    // The height follows the rows (the dialog may already be shown).
    resize(width(), sizeHint().height());
}
