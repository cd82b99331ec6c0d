/*
 * Lays out the progress view of a reading and hands its buttons' actions to others. The labels and
 * the bar are public and are not updated here: the window that runs the reading writes them.
 * "Отмена" goes through close_dialog, which drives that window through four calls and blocks in
 * the third; the traffic button is only passed on as a signal. Key presses and system closes are
 * swallowed, which leaves cancelling or a close from code as the ways out.
 */
#include "ui/dialogs/reading_progress_dialog.h"

#include "ui/dialogs/dialog_size.h"
#include "ui/dialogs/window_logo.h"
#include "ui/styles.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ReadingProgressDialog::ReadingProgressDialog(ReadingProgressParent& window) : parent(window)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Чтение событий"));
    set_window_logo(*this);
    setWindowFlags(Qt::WindowTitleHint);

    // The widgets are made without a parent; installing the layout on the dialog makes them its
    // children, and they are deleted with it.
    label_mzo_adress = new QLabel(QStringLiteral("Адрес МЗО-И:"));
    label_mzo_adress->setObjectName(QStringLiteral("label_mzo_adress"));

    // Range 0 to 100 and the initial reset state are the bar's own defaults.
    progressbar = new QProgressBar;
    progressbar->setObjectName(QStringLiteral("progressbar"));
    progressbar->setAlignment(Qt::AlignCenter);
    progressbar->setStyleSheet(progressbar_stylesheet);
    auto progressbar_row = new QHBoxLayout;
    progressbar_row->addWidget(progressbar);
    progressbar_row->setAlignment(Qt::AlignCenter);

    label_time_passed = new QLabel(QStringLiteral("   Прошло:"));
    label_time_passed->setObjectName(QStringLiteral("label_time_passed"));
    time_passed = new QLabel(QStringLiteral("   00:00:00"));
    time_passed->setObjectName(QStringLiteral("time_passed"));
    auto passed_column = new QVBoxLayout;
    passed_column->addWidget(label_time_passed, 0, Qt::AlignLeft);
    passed_column->addWidget(time_passed, 0, Qt::AlignLeft);
    passed_column->setAlignment(Qt::AlignLeft);

    label_time_left = new QLabel(QStringLiteral("Осталось:   "));
    label_time_left->setObjectName(QStringLiteral("label_time_left"));
    time_left = new QLabel(QStringLiteral("00:00:00   "));
    time_left->setObjectName(QStringLiteral("time_left"));
    auto left_column = new QVBoxLayout;
    left_column->addWidget(label_time_left, 0, Qt::AlignRight);
    left_column->addWidget(time_left, 0, Qt::AlignRight);
    left_column->setAlignment(Qt::AlignRight);

    auto times_row = new QHBoxLayout;
    times_row->addLayout(passed_column);
    times_row->addLayout(left_column);

    btn_cancel = new QPushButton(QStringLiteral("Отмена"));
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    connect(btn_cancel, &QPushButton::clicked, this, &ReadingProgressDialog::close_dialog);
    btn_traffic = new QPushButton(QStringLiteral("Обмен с устройствами"));
    btn_traffic->setObjectName(QStringLiteral("btn_traffic"));
    // Keeps this button from becoming the dialog's default one, which Enter would press.
    btn_traffic->setAutoDefault(false);
    // Signal to signal: the dialog opens no window itself, the receiver does.
    connect(btn_traffic, &QPushButton::clicked, this, &ReadingProgressDialog::traffic_window_requested);
    auto cancel_row = new QHBoxLayout;
    cancel_row->addWidget(btn_cancel, 0, Qt::AlignHCenter);
    auto traffic_row = new QHBoxLayout;
    traffic_row->addWidget(btn_traffic, 0, Qt::AlignHCenter);

    auto layout = new QVBoxLayout(this);
    layout->addWidget(label_mzo_adress);
    layout->addLayout(progressbar_row);
    layout->addLayout(times_row);
    layout->addLayout(cancel_row);
    layout->addLayout(traffic_row);
    keep_stated_size_or_content(*this, QSize(400, 200));
}

void ReadingProgressDialog::close_dialog()
{
    // Both flags are set before the notice opens, because its modal loop holds this method until
    // the unit has ended. Set later, they would leave the user waiting for a reading that nobody
    // had asked to stop.
    parent.cancel_current_reading_worker();
    parent.set_mzo_reading_canceled();
    parent.exec_cancelling_reading_process_dialog();
    parent.close_reading_progress_modal_dialog();
}

// QDialog's own handler turns Esc into reject(); not calling it drops the key.
void ReadingProgressDialog::keyPressEvent(QKeyEvent*)
{
}

void ReadingProgressDialog::closeEvent(QCloseEvent* event)
{
    // Spontaneous events come from the window system; close() in code sends one that is not.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
