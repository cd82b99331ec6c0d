#include "ui/dialogs/select_mzo_adress_dialog.h"

#include "core/adresses.h"
#include "logs_configs.h"
#include "ui/dialogs/window_logo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRegExp>
#include <QRegExpValidator>
#include <QVBoxLayout>

namespace {

const QString ERROR_TITLE = QStringLiteral("Ошибка");

}  // namespace

SelectMZOAdressDialog::SelectMZOAdressDialog(ReadingRunStarter& starter) : parent(starter)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Выбор адреса МЗО-И"));
    set_window_logo(*this);
    setWindowFlags(Qt::WindowTitleHint);

    label_select_adress = new QLabel(QStringLiteral("Выбор адреса МЗО-И"));
    label_select_adress->setObjectName(QStringLiteral("label_select_adress"));
    label_hint = new QLabel;
    label_hint->setObjectName(QStringLiteral("label_hint"));
    label_hint->setPixmap(QPixmap(QStringLiteral("logo/hint_icon.png")));
    label_hint->setToolTip(ADRESSES_HINT);

    adresses = new QLineEdit;
    adresses->setObjectName(QStringLiteral("adresses"));
    // In this pattern "/- " is a range from "/" down to the space, so every
    // character from the space to "/" gets through, not only the listed ones.
    adresses_validator = new QRegExpValidator(QRegExp(QStringLiteral("[0-9,/- ]*")), this);
    adresses_validator->setObjectName(QStringLiteral("adresses_validator"));
    adresses->setValidator(adresses_validator);

    btn_cancel = new QPushButton(QStringLiteral("Отмена"));
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    connect(btn_cancel, &QPushButton::clicked, this, &SelectMZOAdressDialog::close_dialog);
    btn_apply = new QPushButton(QStringLiteral("Применить"));
    btn_apply->setObjectName(QStringLiteral("btn_apply"));
    connect(btn_apply, &QPushButton::clicked, this, &SelectMZOAdressDialog::apply);
    // Enter after typing the addresses applies them; otherwise "Отмена", the
    // first button, would take Enter and drop what was typed.
    btn_apply->setDefault(true);

    auto header_row = new QHBoxLayout;
    header_row->addWidget(label_select_adress);
    header_row->addWidget(label_hint);
    auto edit_row = new QHBoxLayout;
    edit_row->addWidget(adresses);
    auto buttons_row = new QHBoxLayout;
    buttons_row->addWidget(btn_cancel);
    buttons_row->addWidget(btn_apply);

    auto layout = new QVBoxLayout(this);
    layout->addLayout(header_row);
    layout->addLayout(edit_row);
    layout->addLayout(buttons_row);
}

QList<int> SelectMZOAdressDialog::get_selected_adresses() const
{
    return parse_adresses(adresses->text());
}

bool SelectMZOAdressDialog::is_incorret_adresses(const QList<int>& adresses_list)
{
    return adresses_in_range(adresses_list);
}

void SelectMZOAdressDialog::apply()
{
    const AdressesChoice choice = choose_adresses(adresses->text());
    if (choice.refusal) {
        log_warning(choice.refusal->log_text);
        QMessageBox::warning(this, ERROR_TITLE, choice.refusal->message);
        return;
    }
    close();
    parent.start_reading_all_mzo(choice.adresses);
}

void SelectMZOAdressDialog::close_dialog()
{
    close();
}
