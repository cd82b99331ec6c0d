// Building the main window's three rows: toolbar, table and status bar.
#include "ui/main_window_ui.h"

#include "core/event_columns.h"
#include "ui/content_widths.h"
#include "ui/summary_view.h"
#include "ui/styles.h"
#include "ui/toolbar_layout.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QPushButton>
#include <QSizePolicy>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace {

// Creates the widget of a field.
template <class W, class... Args>
W* make(W*& field, Args&&... args)
{
    // Unless the arguments name a parent, the widget has none yet; it gets one when its layout is
    // installed on a widget or when a container takes it. Since the field is set by reference and
    // also returned, a call can be nested in the code that configures the widget.
    field = new W(std::forward<Args>(args)...);
    return field;
}

// A caption centred above a row of the given widgets. The caption's trailing
// spaces only widen its group: on a narrow window the group may shrink to the
// caption's words.
QVBoxLayout* filter_group(const QString& caption, std::initializer_list<QWidget*> row_widgets)
{
    auto label = new QLabel(caption);
    // A temporary label measures the trimmed caption. For "МЗО-И    " the minimum is the width of
    // "МЗО-И", while the preferred width still includes the spaces. An explicit minimum overrides
    // the label's own minimum size hint, which would count them.
    label->setMinimumWidth(QLabel(caption.trimmed()).minimumSizeHint().width());
    auto group = new QVBoxLayout;
    group->addWidget(label, 0, Qt::AlignHCenter);
    auto row = new QHBoxLayout;
    for (QWidget* widget : row_widgets)
        row->addWidget(widget);
    group->addLayout(row);
    // Returned without a parent: the caller must add it to a layout, which then owns it.
    return group;
}

// The display form has ASCII digits under every locale; the calendar pop-up
// keeps the user's language.
void setup_datetime_edit(QDateTimeEdit* edit, const QDateTime& date_time)
{
    edit->setLocale(QLocale::c());
    edit->setDisplayFormat(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
    // The pop-up must be switched on, with a date in the display format, before calendarWidget()
    // is used: without either it returns null and the next line would dereference it.
    edit->setCalendarPopup(true);
    // The default QLocale overrides the C locale that was set on the edit itself.
    edit->calendarWidget()->setLocale(QLocale());
    edit->setDateTime(date_time);
}

// The stretch comes first, so spare width collects on the left and the buttons stay together at
// the group's right end.
QLayout* build_buttons_group(MainWindowUi& ui)
{
    make(ui.btn_monitoring, QStringLiteral("Начать мониторинг"));
    make(ui.btn_start_reading, QStringLiteral("Считать"));
    make(ui.btn_download_from_file, QStringLiteral("Загрузить из файла"));
    make(ui.btn_save_to_file, QStringLiteral("Экспорт"));
    // Nothing to export at the start; a finished reading enables it once the table has rows.
    ui.btn_save_to_file->setEnabled(false);

    auto group = new QHBoxLayout;
    group->addStretch(1);
    group->addWidget(ui.btn_monitoring);
    group->addWidget(ui.btn_start_reading);
    group->addWidget(ui.btn_download_from_file);
    group->addWidget(ui.btn_save_to_file);
    return group;
}

// Works in three stages: create every input and checkbox, wrap them in captioned groups, then line
// the groups up with fixed gaps. The returned row has no parent until the toolbar layout takes it.
QLayout* build_filter_row(MainWindowUi& ui)
{
    make(ui.btn_filter, QStringLiteral("Фильтровать"));
    ui.btn_filter->setEnabled(false);

    // One reading for both edits, so the range starts with equal ends.
    const QDateTime now = QDateTime::currentDateTime();
    setup_datetime_edit(make(ui.filter_datetime_from), now);
    setup_datetime_edit(make(ui.filter_datetime_to), now);
    make(ui.filter_mzo);
    make(ui.filter_pvn);
    make(ui.filter_au);
    make(ui.filter_channel);
    make(ui.filter_event_code);
    make(ui.filter_add_param);
    make(ui.checkbox_datetime);
    make(ui.checkbox_mzo);
    make(ui.checkbox_pvn);
    make(ui.checkbox_au);
    make(ui.checkbox_channel);
    make(ui.checkbox_event_code);
    make(ui.checkbox_add_param);

    // The lists passed to filter_group() copy the pointers as they are now, so the fields must
    // have been made above; a field still null would be added to the row as a null widget. The
    // dash label has no field because nothing needs to reach it later.
    QVBoxLayout* datetime_group = filter_group(
        QStringLiteral("Дата и время"),
        {ui.filter_datetime_from, new QLabel(QStringLiteral("-")), ui.filter_datetime_to,
         ui.checkbox_datetime});
    QVBoxLayout* mzo_group =
        filter_group(QStringLiteral("МЗО-И    "), {ui.filter_mzo, ui.checkbox_mzo});
    QVBoxLayout* pvn_group =
        filter_group(QStringLiteral("ПВН-И   "), {ui.filter_pvn, ui.checkbox_pvn});
    QVBoxLayout* au_group = filter_group(QStringLiteral("АУ     "), {ui.filter_au, ui.checkbox_au});
    QVBoxLayout* channel_group =
        filter_group(QStringLiteral("Канал     "), {ui.filter_channel, ui.checkbox_channel});
    QVBoxLayout* event_code_group = filter_group(QStringLiteral("Код события      "),
                                                 {ui.filter_event_code, ui.checkbox_event_code});
    QVBoxLayout* add_param_group = filter_group(QStringLiteral("Доп. параметр          "),
                                                {ui.filter_add_param, ui.checkbox_add_param});

    set_minimum_width_for_content(*ui.filter_datetime_from, 130);
    set_minimum_width_for_content(*ui.filter_datetime_to, 130);
    // A line edit expands sideways by default; the cap stops these fields from taking the row's
    // spare width.
    for (QLineEdit* field :
         {ui.filter_mzo, ui.filter_pvn, ui.filter_au, ui.filter_channel, ui.filter_add_param})
        field->setMaximumWidth(50);
    ui.filter_event_code->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    ui.filter_event_code->setMaximumWidth(50);
    // The minimum prevails over the maximum above: the list is 65 pixels wide.
    ui.filter_event_code->setMinimumWidth(65);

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
    row->addWidget(ui.btn_filter);
    return row;
}

// Fills the middle row with a stack of two pages, the event table and the summary. The caller
// places the stack in the window.
void build_table(MainWindowUi& ui, QAbstractItemModel* model)
{
    QTableView* table = make(ui.table);
    // The view does not take ownership: the model must be kept alive by its owner for as long as
    // the table uses it.
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Off before the sort indicator is set below: with sorting on, moving the indicator would sort
    // at once. A reading also turns it off while rows arrive and on again at its end.
    table->setSortingEnabled(false);
    // Until the user clicks a header, switching sorting on sorts by "№", descending.
    table->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    // Every column but the last, the description, which stretches.
    for (int column = 0; column < EVENT_COLUMN_COUNT - 1; ++column)
        set_column_width_for_content(*table, column, EVENT_COLUMNS[column].width);
    table->horizontalHeader()->setStretchLastSection(true);
    // A view does not own its delegates, so the table is made their parent to have them deleted
    // with it. The delegate set for the last column takes precedence there over this general one.
    table->setItemDelegate(new AlignCenterDelegate(table));
    table->setItemDelegateForColumn(EVENT_COLUMN_COUNT - 1, new AlignLeftDelegate(table));

    make(ui.summary_view);
    make(ui.views);
    // The first page added to a QStackedWidget becomes the current one, so the window opens on the
    // table; swapping these two lines would open it on the summary.
    ui.views->addWidget(table);
    ui.views->addWidget(ui.summary_view);
}

// Starts a lamp in the same white style that MainWindow::rx_tx_blink() restores when a blink ends.
QLabel* make_lamp(QLabel*& field)
{
    make(field)->setStyleSheet(rx_tx_white_stylesheet);
    return field;
}

// Creates the widgets first, then adds them in reverse of their order on screen. The texts given
// here are only starting values; the window's slots later replace whole texts, not just the
// numbers.
QLayout* build_statusbar_row(MainWindowUi& ui)
{
    make(ui.btn_select_port, QStringLiteral("Выбрать порт"));
    make(ui.label_current_port);
    make(ui.label_tx, QStringLiteral("Tx: "));
    make_lamp(ui.tx);
    make(ui.label_rx, QStringLiteral("Rx: "));
    make_lamp(ui.rx);
    make(ui.label_trans_packets, QStringLiteral("Передано: 0  "));
    make(ui.label_rec_packets, QStringLiteral("Принято: 0  "));
    make(ui.label_count_of_log_entries, QStringLiteral("Количество записей: 0  "));
    make(ui.label_session_time, QStringLiteral("00:00:00"));
    make(ui.label_monitoring_process_in_progress);
    ui.label_monitoring_process_in_progress->setStyleSheet(
        QStringLiteral("color: red; font: bold;"));
    make(ui.btn_summary, QStringLiteral("Сводка"));
    // Checkable, so the button stays pressed and its state tells which of the two pages is wanted.
    ui.btn_summary->setCheckable(true);
    make(ui.btn_report, QStringLiteral("Отчёт"));
    make(ui.btn_archive, QStringLiteral("Архив"));

    // Right to left: the first item sits at the right edge, so the stretch
    // added first keeps the widgets packed at the left.
    auto row = new QHBoxLayout;
    // Every later addition goes to the left of the one before, so the calls below read backwards:
    // report, summary, archive appear on screen as archive, summary, report.
    row->setDirection(QBoxLayout::RightToLeft);
    // The archive, the summary and the report at the right end, apart from the rest.
    row->addWidget(ui.btn_report);
    row->addWidget(ui.btn_summary);
    row->addWidget(ui.btn_archive);
    // A factor of 0 is enough: the stretch item is expanding while the labels and buttons are not,
    // so the spare width goes to it.
    row->addStretch(0);
    row->addWidget(ui.label_monitoring_process_in_progress);
    row->addSpacing(30);
    row->addWidget(ui.label_session_time);
    row->addSpacing(50);
    row->addWidget(ui.label_count_of_log_entries);
    row->addSpacing(30);
    row->addWidget(ui.label_rec_packets);
    row->addSpacing(30);
    row->addWidget(ui.label_trans_packets);
    row->addSpacing(30);
    // The lamp is added before its caption so that the caption stands to its left: "Rx: " and then
    // the lamp. The Tx pair below follows the same rule.
    row->addWidget(ui.rx);
    row->addWidget(ui.label_rx);
    row->addSpacing(30);
    row->addWidget(ui.tx);
    row->addWidget(ui.label_tx);
    row->addSpacing(30);
    row->addWidget(ui.label_current_port);
    row->addWidget(ui.btn_select_port);
    return row;
}

// Every field's widget gets the field's name, as in a form.
void name_widgets(MainWindowUi& ui)
{
// #name turns the field's identifier into the string, so renaming a field here renames its widget
// too. The pair type is spelled out to convert the different widget classes to QWidget*.
#define FIELD(name) std::pair<QWidget*, const char*>(ui.name, #name)
    // Written by hand: a field added to MainWindowUi must be added here as well, or its widget
    // stays unnamed and findChild cannot find it by name.
    const std::pair<QWidget*, const char*> fields[] = {
        FIELD(btn_monitoring), FIELD(btn_start_reading), FIELD(btn_download_from_file),
        FIELD(btn_save_to_file), FIELD(filter_datetime_from), FIELD(filter_datetime_to),
        FIELD(checkbox_datetime), FIELD(filter_mzo), FIELD(checkbox_mzo), FIELD(filter_pvn),
        FIELD(checkbox_pvn), FIELD(filter_au), FIELD(checkbox_au), FIELD(filter_channel),
        FIELD(checkbox_channel), FIELD(filter_event_code), FIELD(checkbox_event_code),
        FIELD(filter_add_param), FIELD(checkbox_add_param), FIELD(btn_filter), FIELD(table),
        FIELD(btn_select_port), FIELD(label_current_port), FIELD(label_tx), FIELD(tx),
        FIELD(label_rx), FIELD(rx), FIELD(label_trans_packets), FIELD(label_rec_packets),
        FIELD(label_count_of_log_entries), FIELD(label_session_time),
        FIELD(label_monitoring_process_in_progress), FIELD(views), FIELD(summary_view),
        FIELD(btn_summary), FIELD(btn_report), FIELD(btn_archive),
    };
#undef FIELD
    // Dereferences each pointer, so every listed field must already hold a widget.
    for (const auto& [widget, name] : fields)
        widget->setObjectName(QLatin1String(name));
}

}  // namespace

// Meant to run once per window: it creates every widget anew and overwrites the fields. The window
// owns the result through its central widget, and the fields are plain pointers that must not be
// used after the window has deleted its widgets.
void MainWindowUi::setup_ui(QMainWindow* window, QAbstractItemModel* table_model)
{
    auto central = new QWidget(window);
    // Installed on the central widget at once, so widgets in the rows added below become children
    // of it.
    auto window_layout = new QVBoxLayout(central);
    window->setCentralWidget(central);

    QLayout* buttons_group = build_buttons_group(*this);
    QLayout* filter_row = build_filter_row(*this);
    window_layout->addLayout(new ToolbarLayout(filter_row, buttons_group));

    build_table(*this, table_model);
    window_layout->addWidget(views);

    window_layout->addLayout(build_statusbar_row(*this));
    // Comes last because it needs the widgets of all three rows; called earlier, it would reach
    // fields that are still null.
    name_widgets(*this);
}
