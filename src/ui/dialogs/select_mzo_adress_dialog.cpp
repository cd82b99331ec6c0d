#include "ui/dialogs/select_mzo_adress_dialog.h"

#include "app/duration_text.h"
#include "app/line_scan.h"
#include "app/speed_search.h"
#include "core/adresses.h"
#include "core/exceptions.h"
#include "log/logs_configs.h"
#include "ui/dialogs/window_logo.h"
#include "ui/styles.h"

#include <algorithm>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegExp>
#include <QRegExpValidator>
#include <QStringList>
#include <QVBoxLayout>

namespace {

const QString ERROR_TITLE = QStringLiteral("Ошибка");

// The found lines wrap at this width rather than widen the dialog; with a
// large font (a high-dpi screen) at about 60 average characters, so that a
// long result (a line's condition, devices with their exceptions) still fits
// in the height a dialog may take.
constexpr int FOUND_TEXT_WIDTH = 420;
constexpr int FOUND_TEXT_CHARACTERS = 60;

QList<int> all_adresses()
{
    QList<int> adresses;
    for (int adress = MIN_MZO_ADRESS; adress <= MAX_MZO_ADRESS; ++adress)
        adresses << adress;
    return adresses;
}

QString found_text(const LineScanResult& result)
{
    QStringList lines;
    if (!result.mzo_adresses.isEmpty())
        lines << QStringLiteral("Найдены МЗО-И: ") + adresses_list_text(result.mzo_adresses);
    else if (!result.canceled)
        lines << QStringLiteral("МЗО-И не найдены. Проверьте питание МЗО-И, подключение линий A и B (не "
                                "перепутаны ли они), выбранный порт и преобразователь USB–RS-485.");
    if (!result.other_devices.isEmpty())
        lines << QStringLiteral("Другие устройства: ") + other_devices_text(result.other_devices);
    if (!result.faulty.isEmpty())
        lines << faulty_adresses_text(result.faulty);
    if (!result.line_condition.isEmpty())
        lines << QStringLiteral("Что на линии: ") + result.line_condition;
    const QString seconds = duration_text(std::chrono::milliseconds(result.elapsed_ms), DurationForm::seconds);
    lines << (result.canceled
                  ? QStringLiteral("Поиск прерван: опрошено адресов %1 из %2 за %3 с")
                        .arg(result.asked)
                        .arg(result.total)
                        .arg(seconds)
                  : QStringLiteral("Опрошено адресов: %1 за %2 с").arg(result.asked).arg(seconds));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

SelectMZOAdressDialog::SelectMZOAdressDialog(ReadingRunStarter& starter, LineScanController& scanner)
    : parent(starter), line_scan(scanner)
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

    btn_find = new QPushButton(QStringLiteral("Найти"));
    btn_find->setObjectName(QStringLiteral("btn_find"));
    btn_find->setAutoDefault(false);
    btn_find->setToolTip(QStringLiteral("Опросить адреса 1–40 на выбранном порту"));
    connect(btn_find, &QPushButton::clicked, this, &SelectMZOAdressDialog::find_units);

    scan_progressbar = new QProgressBar;
    scan_progressbar->setObjectName(QStringLiteral("scan_progressbar"));
    scan_progressbar->setAlignment(Qt::AlignCenter);
    scan_progressbar->setStyleSheet(progressbar_stylesheet);
    btn_stop_scan = new QPushButton(QStringLiteral("Прервать поиск"));
    btn_stop_scan->setObjectName(QStringLiteral("btn_stop_scan"));
    btn_stop_scan->setAutoDefault(false);
    connect(btn_stop_scan, &QPushButton::clicked, this, &SelectMZOAdressDialog::cancel_scan);

    label_scan_found = new QLabel;
    label_scan_found->setObjectName(QStringLiteral("label_scan_found"));
    label_scan_found->setWordWrap(true);
    label_scan_found->setFixedWidth(
        std::max(FOUND_TEXT_WIDTH, label_scan_found->fontMetrics().averageCharWidth() * FOUND_TEXT_CHARACTERS));
    label_scan_found->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btn_traffic = new QPushButton(QStringLiteral("Обмен с устройствами"));
    btn_traffic->setObjectName(QStringLiteral("btn_traffic"));
    btn_traffic->setAutoDefault(false);
    connect(btn_traffic, &QPushButton::clicked, this, &SelectMZOAdressDialog::traffic_window_requested);

    btn_other_speeds = new QPushButton(OTHER_SPEEDS_BUTTON);
    btn_other_speeds->setObjectName(QStringLiteral("btn_other_speeds"));
    btn_other_speeds->setAutoDefault(false);
    btn_other_speeds->setToolTip(QStringLiteral("Опросить адреса 1–40 на 9600, 38400, 57600 и 115200 бод "
                                                "(8N1, 8E1, 8O1, 8N2): на какой настройке отвечает блок"));
    connect(btn_other_speeds, &QPushButton::clicked, this, &SelectMZOAdressDialog::find_at_other_speeds);
    speed_search = new SpeedSearchController(this);
    connect(speed_search, &SpeedSearchController::progress, this, &SelectMZOAdressDialog::show_speed_progress);
    connect(speed_search, &SpeedSearchController::search_finished, this,
            &SelectMZOAdressDialog::show_speed_result);

    btn_cancel = new QPushButton(QStringLiteral("Отмена"));
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    connect(btn_cancel, &QPushButton::clicked, this, &SelectMZOAdressDialog::close_dialog);
    checkbox_add_to_read = new QCheckBox(QStringLiteral("Добавить к прочитанному"));
    checkbox_add_to_read->setObjectName(QStringLiteral("checkbox_add_to_read"));
    checkbox_add_to_read->setToolTip(QStringLiteral(
        "Таблица не очищается: прежние записи читаемых адресов заменяются, остальные остаются"));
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
    edit_row->addWidget(btn_find);
    auto scan_row = new QHBoxLayout;
    scan_row->addWidget(scan_progressbar, 1);
    scan_row->addWidget(btn_stop_scan);
    auto traffic_row = new QHBoxLayout;
    traffic_row->addWidget(btn_traffic);
    traffic_row->addStretch();
    // A row of its own: beside the traffic button it would widen the dialog
    // past the found text's width.
    auto speeds_row = new QHBoxLayout;
    speeds_row->addWidget(btn_other_speeds);
    speeds_row->addStretch();
    auto buttons_row = new QHBoxLayout;
    buttons_row->addWidget(btn_cancel);
    buttons_row->addWidget(btn_apply);

    auto layout = new QVBoxLayout(this);
    layout->addLayout(header_row);
    layout->addLayout(edit_row);
    layout->addLayout(scan_row);
    layout->addWidget(label_scan_found);
    layout->addLayout(traffic_row);
    layout->addLayout(speeds_row);
    layout->addWidget(checkbox_add_to_read);
    layout->addLayout(buttons_row);

    scan_progressbar->hide();
    btn_stop_scan->hide();
    label_scan_found->hide();
    btn_traffic->hide();
    btn_other_speeds->hide();

    connect(&line_scan, &LineScanController::asking, this, &SelectMZOAdressDialog::show_scan_progress);
    connect(&line_scan, &LineScanController::scan_finished, this, &SelectMZOAdressDialog::show_scan_result);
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
    parent.start_reading_all_mzo(choice.adresses, checkbox_add_to_read->isChecked());
}

void SelectMZOAdressDialog::close_dialog()
{
    close();
}

void SelectMZOAdressDialog::find_units()
{
    if (!line_scan.is_idle())
        return;
    const std::optional<QString> port = free_port_for_search();
    if (!port)
        return;
    const QList<int> scanned = all_adresses();
    label_scan_found->hide();
    btn_traffic->hide();
    btn_other_speeds->hide();
    begin_search(int(scanned.size()), QStringLiteral("Поиск МЗО-И"));
    line_scan.start(*port, scanned);
}

std::optional<QString> SelectMZOAdressDialog::free_port_for_search()
{
    const QString port = parent.line_scan_port();
    if (const std::optional<QString> refusal = line_scan.refusal(port, parent.is_monitoring_running())) {
        QMessageBox::warning(this, ERROR_TITLE, *refusal);
        return std::nullopt;
    }
    if (!parent.wait_for_free_line())
        return std::nullopt;
    return port;
}

void SelectMZOAdressDialog::begin_search(int steps, const QString& format)
{
    scan_progressbar->setRange(0, steps);
    scan_progressbar->setValue(0);
    scan_progressbar->setFormat(format);
    set_scanning(true);
    adjustSize();
}

void SelectMZOAdressDialog::cancel_scan()
{
    line_scan.stop();
    speed_search->stop();
    btn_stop_scan->setEnabled(false);
}

void SelectMZOAdressDialog::reject()
{
    // Esc while a scan runs ends the scan, not the dialog.
    if (!line_scan.is_idle() || !speed_search->is_idle()) {
        cancel_scan();
        return;
    }
    QDialog::reject();
}

void SelectMZOAdressDialog::show_scan_progress(int adress, int number, int total)
{
    // The bar counts the addresses whose request has gone out.
    scan_progressbar->setValue(number);
    scan_progressbar->setFormat(QStringLiteral("Адрес %1: %2 из %3").arg(adress).arg(number).arg(total));
}

void SelectMZOAdressDialog::show_scan_result(const LineScanResult& result)
{
    set_scanning(false);
    if (!result.port_failure.isEmpty()) {
        QMessageBox::warning(this, ERROR_TITLE, PORT_CONNECTION_ERROR_MSG);
        return;
    }
    if (!result.mzo_adresses.isEmpty())
        adresses->setText(adresses_list_text(result.mzo_adresses));
    label_scan_found->setText(found_text(result));
    label_scan_found->show();
    btn_traffic->setVisible(result.mzo_adresses.isEmpty() && !result.canceled);
    btn_other_speeds->setVisible(result.mzo_adresses.isEmpty() && !result.canceled);
    adresses->setFocus();
    adjustSize();
}

void SelectMZOAdressDialog::find_at_other_speeds()
{
    if (!line_scan.is_idle() || !speed_search->is_idle())
        return;
    const std::optional<QString> port = free_port_for_search();
    if (!port)
        return;
    btn_other_speeds->hide();
    begin_search(int(other_usual_settings().size()) * int(all_adresses().size()),
                 QStringLiteral("Поиск на других скоростях"));
    speed_search->start(*port, all_adresses());
}

void SelectMZOAdressDialog::show_speed_progress(const QString& settings, int adress, int number, int total)
{
    scan_progressbar->setRange(0, total);
    scan_progressbar->setValue(number);
    scan_progressbar->setFormat(QStringLiteral("%1, адрес %2").arg(settings).arg(adress));
}

void SelectMZOAdressDialog::show_speed_result(const SpeedSearchResult& result)
{
    set_scanning(false);
    if (!result.port_failure.isEmpty()) {
        QMessageBox::warning(this, ERROR_TITLE, PORT_CONNECTION_ERROR_MSG);
        return;
    }
    // A stopped search still names what answered before the stop.
    QStringList lines;
    if (!result.canceled || !result.answers.isEmpty())
        lines << speed_search_text(result);
    if (result.canceled)
        lines << QStringLiteral("Поиск на других скоростях прерван");
    label_scan_found->setText(lines.join(QLatin1Char('\n')));
    label_scan_found->show();
    adjustSize();
}

void SelectMZOAdressDialog::set_scanning(bool scanning)
{
    scan_progressbar->setVisible(scanning);
    btn_stop_scan->setVisible(scanning);
    btn_stop_scan->setEnabled(scanning);
    adresses->setReadOnly(scanning);
    btn_find->setEnabled(!scanning);
    btn_cancel->setEnabled(!scanning);
    btn_apply->setEnabled(!scanning);
}
