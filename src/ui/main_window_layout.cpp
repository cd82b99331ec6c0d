// Building the main window's three rows: toolbar, table and status bar.
#include "ui/main_window.h"

#include "store/crud.h"
#include "ui/styles.h"
#include "device/ports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSizePolicy>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A caption centred above a row of the given widgets.
QVBoxLayout* filter_group(const QString& caption, std::initializer_list<QWidget*> row_widgets)
{
    // The layouts and the caption are created without a parent; Qt gives them one when the
    // finished row is installed on a widget, which then owns them.
    auto group = new QVBoxLayout;
    group->addWidget(new QLabel(caption), 0, Qt::AlignHCenter);
    auto row = new QHBoxLayout;
    for (QWidget* widget : row_widgets)
        row->addWidget(widget);
    group->addLayout(row);
    return group;
}

// The display format stops at seconds, but the value set here can still carry milliseconds. Code
// that reads the edit has to drop them, as the filter does.
QDateTimeEdit* make_datetime_edit(const QDateTime& date_time)
{
    auto edit = new QDateTimeEdit;
    edit->setDisplayFormat(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
    edit->setCalendarPopup(true);
    edit->setDateTime(date_time);
    return edit;
}

QLabel* make_lamp()
{
    auto lamp = new QLabel;
    lamp->setStyleSheet(rx_tx_white_stylesheet);
    return lamp;
}

}  // namespace

// Must run before build_filter_row: that method places btn_filter, which is created here.
QBoxLayout* MainWindow::build_buttons_group()
{
    btn_monitoring = new QPushButton(QStringLiteral("Начать мониторинг"));
    btn_start_reading = new QPushButton(QStringLiteral("Считать"));
    btn_download_from_file = new QPushButton(QStringLiteral("Загрузить из файла"));
    btn_save_to_file = new QPushButton(QStringLiteral("Экспорт"));
    // Click connections of the four buttons are made here as their slots are added.
    btn_save_to_file->setEnabled(false);

    // Created with the other buttons but not added to this group; it belongs at the end of the
    // filter row. It starts disabled because no criterion has been changed yet.
    btn_filter = new QPushButton(QStringLiteral("Фильтровать"));
    btn_filter->setEnabled(false);

    auto group = new QHBoxLayout;
    // The stretch comes first and takes the spare width, which pushes the four buttons to the
    // right edge.
    group->addStretch(1);
    group->addWidget(btn_monitoring);
    group->addWidget(btn_start_reading);
    group->addWidget(btn_download_from_file);
    group->addWidget(btn_save_to_file);
    return group;
}

QBoxLayout* MainWindow::build_filter_row()
{
    // The clock is read once for both edits, so the range starts out with equal ends; two readings
    // could fall in different seconds.
    const QDateTime now = QDateTime::currentDateTime();
    filter_datetime_from = make_datetime_edit(now);
    filter_datetime_to = make_datetime_edit(now);
    filter_mzo = new QLineEdit;
    filter_pvn = new QLineEdit;
    filter_au = new QLineEdit;
    filter_channel = new QLineEdit;
    filter_event_code = new QComboBox;
    filter_add_param = new QLineEdit;
    checkbox_datetime = new QCheckBox;
    checkbox_mzo = new QCheckBox;
    checkbox_pvn = new QCheckBox;
    checkbox_au = new QCheckBox;
    checkbox_channel = new QCheckBox;
    checkbox_event_code = new QCheckBox;
    checkbox_add_param = new QCheckBox;

    // The dash between the two edits is a plain label that no member keeps, since nothing changes
    // it later.
    QVBoxLayout* datetime_group = filter_group(
        QStringLiteral("Дата и время"),
        {filter_datetime_from, new QLabel(QStringLiteral("-")), filter_datetime_to,
         checkbox_datetime});
    QVBoxLayout* mzo_group = filter_group(QStringLiteral("МЗО-И    "), {filter_mzo, checkbox_mzo});
    QVBoxLayout* pvn_group = filter_group(QStringLiteral("ПВН-И   "), {filter_pvn, checkbox_pvn});
    QVBoxLayout* au_group = filter_group(QStringLiteral("АУ     "), {filter_au, checkbox_au});
    QVBoxLayout* channel_group =
        filter_group(QStringLiteral("Канал     "), {filter_channel, checkbox_channel});
    QVBoxLayout* event_code_group = filter_group(QStringLiteral("Код события      "),
                                                 {filter_event_code, checkbox_event_code});
    QVBoxLayout* add_param_group = filter_group(QStringLiteral("Доп. параметр          "),
                                                {filter_add_param, checkbox_add_param});
    // Change connections of every field and checkbox to the filter update are
    // made here as that slot is added.

    filter_datetime_from->setMinimumWidth(130);
    filter_datetime_to->setMinimumWidth(130);
    for (QLineEdit* field : {filter_mzo, filter_pvn, filter_au, filter_channel, filter_add_param})
        field->setMaximumWidth(50);
    // Horizontally, Maximum makes the size hint the upper limit, so the list does not take spare
    // width when the window grows. Vertically, Minimum lets it become taller than its hint.
    filter_event_code->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    filter_event_code->setMaximumWidth(50);
    // The minimum prevails over the maximum above: the list is 65 pixels wide.
    filter_event_code->setMinimumWidth(65);

    auto row = new QHBoxLayout;
    row->addSpacing(50);
    row->addLayout(datetime_group);
    row->addSpacing(8);
    row->addLayout(mzo_group);
    row->addSpacing(12);
    row->addLayout(pvn_group);
    row->addSpacing(12);
    row->addLayout(au_group);
    row->addSpacing(12);
    row->addLayout(channel_group);
    row->addSpacing(12);
    row->addLayout(event_code_group);
    row->addSpacing(12);
    row->addLayout(add_param_group);
    // Adds the button made by build_buttons_group, so the pointer must already be set when this
    // row is built.
    row->addWidget(btn_filter);
    return row;
}

void MainWindow::build_table()
{
    table = new QTableWidget;
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The column count has to be set before the header labels, because QTableWidget ignores labels
    // beyond the existing columns. The count, the labels, the widths and the delegate for column 8
    // must change together.
    table->setColumnCount(9);
    table->setRowCount(0);
    // With sorting on, QTableWidget may move a row as soon as its item in the sort column is set,
    // and the remaining cells would then land in another row.
    table->setSortingEnabled(false);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("№"), QStringLiteral("Дата и время"), QStringLiteral("МЗО-И"),
         QStringLiteral("ПВН-И"), QStringLiteral("АУ"), QStringLiteral("Канал"),
         QStringLiteral("Код события"), QStringLiteral("Доп. параметр"),
         QStringLiteral("Описание")});
    // Eight widths for columns 0 to 7, 558 pixels in total. The ninth column, the description, has
    // no width here: as the last section it stretches over whatever is left.
    const int widths[] = {50, 125, 50, 50, 50, 50, 85, 98};
    for (int column = 0; column < 8; ++column)
        table->setColumnWidth(column, widths[column]);
    table->horizontalHeader()->setStretchLastSection(true);
    // The view does not take ownership of a delegate, so the table is passed as parent to have
    // both deleted with it. For column 8 the column's own delegate prevails over the general one.
    table->setItemDelegate(new AlignCenterDelegate(table));
    table->setItemDelegateForColumn(8, new AlignLeftDelegate(table));
}

// Every label starts with the text for an idle window: zero counters, zero time and no notice.
QBoxLayout* MainWindow::build_statusbar_row()
{
    btn_select_port = new QPushButton(QStringLiteral("Выбрать порт"));
    // The click connection to the port choice is made here as that slot is added.
    label_current_port = new QLabel(startup_port_label_text());
    label_tx = new QLabel(QStringLiteral("Tx: "));
    tx = make_lamp();
    label_rx = new QLabel(QStringLiteral("Rx: "));
    rx = make_lamp();
    label_trans_packets = new QLabel(QStringLiteral("Передано: 0  "));
    label_rec_packets = new QLabel(QStringLiteral("Принято: 0  "));
    label_count_of_log_entries = new QLabel(QStringLiteral("Количество записей: 0  "));
    label_session_time = new QLabel(QStringLiteral("00:00:00"));
    label_monitoring_process_in_progress = new QLabel;
    // The style is set once while the label is empty, so starting and stopping monitoring only has
    // to set or clear the text.
    label_monitoring_process_in_progress->setStyleSheet(QStringLiteral("color: red; font: bold;"));

    // Right to left: the first item sits at the right edge, so the stretch
    // added first keeps the widgets packed at the left.
    auto row = new QHBoxLayout;
    // On screen the row reads in reverse of the calls below: port button, port, Tx, Rx, sent,
    // received, stored count, time, notice. A new item meant for the left end must therefore be
    // added last.
    row->setDirection(QBoxLayout::RightToLeft);
    row->addStretch(0);
    row->addWidget(label_monitoring_process_in_progress);
    row->addSpacing(30);
    row->addWidget(label_session_time);
    row->addSpacing(50);
    row->addWidget(label_count_of_log_entries);
    row->addSpacing(30);
    row->addWidget(label_rec_packets);
    row->addSpacing(30);
    row->addWidget(label_trans_packets);
    row->addSpacing(30);
    // The lamp is added before its caption so that the caption stands to the left of it; the Tx
    // pair follows the same order.
    row->addWidget(rx);
    row->addWidget(label_rx);
    row->addSpacing(30);
    row->addWidget(tx);
    row->addWidget(label_tx);
    row->addSpacing(30);
    row->addWidget(label_current_port);
    row->addWidget(btn_select_port);
    return row;
}

// The remembered port counts only while the system still lists it by that
// exact text; a port now busy is listed with "(занят)" and so does not match.
QString MainWindow::startup_port_label_text()
{
    // The port list is read once, when the label is built; a port that appears later does not
    // change this text by itself.
    const QStringList ports = get_ports();
    const QString remembered = combobox_remembered_text(store_session);
    // contains compares whole strings and minds case: a remembered "COM3" matches a listed "COM3",
    // but not "COM3 (занят)", and the label then falls back to NO_PORT_SELECTED.
    const QString port = ports.contains(remembered) ? remembered : NO_PORT_SELECTED;
    // The leading colon continues the caption of the button to its left, so the two read together
    // as "Выбрать порт : COM3".
    return QStringLiteral(": ") + port;
}
