#include "ui/dialogs/success_reading_single_mzo_dialog.h"

#include "ui/dialogs/dialog_size.h"
#include "ui/dialogs/window_logo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SuccessReadingSingleMZODialog::SuccessReadingSingleMZODialog()
{
    setModal(true);
    set_window_logo(*this);
    setWindowFlags(Qt::WindowTitleHint);

    label_number_of_log_entries = new QLabel(QStringLiteral("Записей:    "));
    label_number_of_log_entries->setObjectName(QStringLiteral("label_number_of_log_entries"));
    label_time_passed = new QLabel(QStringLiteral("Время:    "));
    label_time_passed->setObjectName(QStringLiteral("label_time_passed"));
    auto labels_column = new QVBoxLayout;
    labels_column->addWidget(label_number_of_log_entries, 0, Qt::AlignHCenter);
    labels_column->addWidget(label_time_passed, 0, Qt::AlignHCenter);
    labels_column->setAlignment(Qt::AlignCenter);

    btn_ok = new QPushButton(QStringLiteral("Ок"));
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    connect(btn_ok, &QPushButton::clicked, this, &SuccessReadingSingleMZODialog::ok_click);
    auto ok_row = new QHBoxLayout;
    ok_row->addWidget(btn_ok, 0, Qt::AlignHCenter);

    auto layout = new QVBoxLayout(this);
    layout->addLayout(labels_column);
    layout->addLayout(ok_row);
    keep_stated_size_or_content(*this, QSize(200, 150));
}

void SuccessReadingSingleMZODialog::ok_click()
{
    close();
}
