#include "ui/dialogs/select_port_dialog.h"

#include "device/ports.h"
#include "store/crud.h"
#include "ui/dialogs/dialog_size.h"
#include "ui/dialogs/window_logo.h"
#include "ui/store_writes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

SelectPortDialog::SelectPortDialog(Session& session, int refresh_period_ms) : session_(session)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Выбор порта"));
    set_window_logo(*this);
    setWindowFlags(Qt::WindowTitleHint);

    combobox_ports = new QComboBox;
    combobox_ports->setObjectName(QStringLiteral("combobox_ports"));
    ports_list = get_ports();
    combobox_ports->addItems(ports_list);
    // The remembered port counts only while the flag is on and the system
    // lists it by that exact text: a port now busy carries "(занят)".
    const bool remember = is_checked_checkbox(session_);
    const int remembered_index = ports_list.indexOf(combobox_remembered_text(session_));
    combobox_ports->setCurrentIndex(remember && remembered_index >= 0 ? remembered_index : 0);

    checkbox_remember_port = new QCheckBox(QStringLiteral("Запомнить порт"));
    checkbox_remember_port->setObjectName(QStringLiteral("checkbox_remember_port"));
    checkbox_remember_port->setChecked(remember);
    auto remember_row = new QHBoxLayout;
    remember_row->addWidget(checkbox_remember_port);
    remember_row->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);

    btn_ok = new QPushButton(QStringLiteral("Ок"));
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    connect(btn_ok, &QPushButton::clicked, this, &SelectPortDialog::ok_click);
    auto ok_row = new QHBoxLayout;
    ok_row->addWidget(btn_ok, 0, Qt::AlignHCenter);

    auto layout = new QVBoxLayout(this);
    layout->addWidget(combobox_ports);
    layout->addLayout(remember_row);
    layout->addSpacing(20);
    layout->addLayout(ok_row);
    keep_stated_size_or_content(*this, QSize(200, 200));

    selected_port = NO_PORT_SELECTED;

    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &SelectPortDialog::update_ports);
    timer->start(refresh_period_ms);
}

void SelectPortDialog::update_ports()
{
    const QStringList fresh = get_ports();
    if (fresh == ports_list)
        return;
    ports_list = fresh;
    combobox_ports->clear();
    combobox_ports->addItems(ports_list);
    combobox_ports->setCurrentIndex(0);
}

void SelectPortDialog::ok_click()
{
    const bool remember = checkbox_remember_port->isChecked();
    const QString port = combobox_ports->currentText();
    // The port is chosen even when the store cannot remember it.
    write_store(this, session_.path(), [this, remember, &port] {
        remember_checkbox(session_, remember);
        if (remember)
            remember_combobox(session_, port);
        else
            delete_remembered_combobox(session_);
    });
    selected_port = port;
    close();
}
