#include "ui/dialogs/success_reading_multiple_dialog.h"

#include "ui/dialogs/window_logo.h"
#include "ui/styles.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

SuccessReadingMultipleDialog::SuccessReadingMultipleDialog()
{
    setModal(true);
    setWindowTitle(QStringLiteral("Результаты чтения МЗО-И"));
    set_window_logo(*this);
    setWindowFlags(Qt::WindowTitleHint);
    setFixedWidth(370);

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
