#include "ui/dialogs/success_reading_multiple_dialog.h"

#include "ui/content_widths.h"
#include "ui/dialogs/window_logo.h"
#include "ui/styles.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const int STATED_WIDTH = 370;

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
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({QStringLiteral("Адрес\nМЗО"), QStringLiteral("Количество\nзаписей"),
                                      QStringLiteral("Время\nчтения"), QStringLiteral("Статус")});
    table->setColumnWidth(0, 40);
    table->setColumnWidth(1, 100);
    table->setColumnWidth(2, 65);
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
    const int last = table->columnCount() - 1;
    int needed = table->verticalHeader()->sizeHint().width() + 2 * table->frameWidth() +
                 layout()->contentsMargins().left() + layout()->contentsMargins().right();
    for (int column = 0; column < last; ++column) {
        const int stated = table->columnWidth(column);
        table->resizeColumnToContents(column);
        table->setColumnWidth(column, width_for_content(stated, table->columnWidth(column)));
        needed += table->columnWidth(column);
    }
    // The last column stretches over what is left.
    const QAbstractItemView* view = table;
    needed += std::max(table->horizontalHeader()->sectionSizeHint(last), view->sizeHintForColumn(last));
    setFixedWidth(width_for_content(STATED_WIDTH, needed));
}
