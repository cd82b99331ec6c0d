// Filtering: the table rebuilt from the stored events that meet the ticked
// criteria, the reset to every stored event, and the event-code list.
#include "ui/main_window.h"

#include "core/filter_text.h"
#include "log/logs_configs.h"
#include "store/crud.h"
#include "ui/filter_codes.h"
#include "ui/table/event_table_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

namespace {

// The moment an edit shows: its whole second, without the sub-second part it
// may carry from the window's construction.
QDateTime shown_second(const QDateTimeEdit& edit)
{
    // An edit that holds 12:30:45.678 yields 12:30:45.000, so a lower bound taken from it does not
    // cut off events from the first 678 ms of the second the user sees.
    const QTime time = edit.time();
    return make_naive_datetime(edit.date(), QTime(time.hour(), time.minute(), time.second()));
}

}  // namespace

// Changing a criterion never rebuilds the table: each change goes to update_filter, which only
// makes the button available again. The table waits for the click, which runs filter.
void MainWindow::setup_filtering()
{
    connect(ui.btn_filter, &QPushButton::clicked, this, &MainWindow::filter);
    for (QDateTimeEdit* edit : {ui.filter_datetime_from, ui.filter_datetime_to})
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, &MainWindow::update_filter);
    for (QCheckBox* box : {ui.checkbox_datetime, ui.checkbox_mzo, ui.checkbox_pvn, ui.checkbox_au,
                           ui.checkbox_channel, ui.checkbox_event_code, ui.checkbox_add_param})
        connect(box, &QCheckBox::stateChanged, this, &MainWindow::update_filter);
    for (QLineEdit* field :
         {ui.filter_mzo, ui.filter_pvn, ui.filter_au, ui.filter_channel, ui.filter_add_param})
        connect(field, &QLineEdit::textChanged, this, &MainWindow::update_filter);
    // This signal also fires when update_event_code_filter empties and refills the list, so a
    // refill can enable the button without the user touching a field.
    connect(ui.filter_event_code, &QComboBox::currentTextChanged, this, &MainWindow::update_filter);
}

// The checks run first and the table is touched last: every early return leaves the rows as they
// were. The criteria are read before the wait, so the filter uses the values present at the click.
void MainWindow::filter()
{
    log_info(QStringLiteral("Старт фильтрации"));
    if (monitoring.is_running()) {
        ui.btn_filter->setEnabled(false);
        refuse_filtering_while_monitoring();
        return;
    }
    // No value means the user has already been told which field is wrong. A filter with no
    // condition set is still a value and goes on to the query.
    const std::optional<EventFilter> criteria = read_filter_criteria();
    if (!criteria)
        return;
    // A stopped monitoring worker's last rows come before the filtered ones,
    // which replace them, never on top of them.
    if (!wait_for_stopped_monitoring())
        return;

    ui.table->setSortingEnabled(false);
    show_events(get_filtered_events(session.value(), *criteria));
    // The table now matches the criteria, so the button rests until update_filter sees one of them
    // change.
    ui.btn_filter->setEnabled(false);
    // Switching sorting on re-sorts by the header's sort column and order.
    ui.table->setSortingEnabled(true);
    log_info(QStringLiteral("Фильтры успешно применены"));
}

void MainWindow::refuse_filtering_while_monitoring()
{
    QMessageBox::warning(this, QStringLiteral("Ошибка"),
                         QStringLiteral("Остановите мониторинг перед началом фильтрации"));
    log_warning(
        QStringLiteral("Ошибка фильтрации. Необходимо остановить мониториг перед применением фильтров."));
}

// The ticks and texts of the criteria stay as they are; only the rows are reset. Monitoring is not
// checked here, since start_monitoring calls this itself just before it starts the worker.
void MainWindow::cancel_filtering()
{
    // The "c" of "cброс" is a Latin letter in this record.
    log_info(QStringLiteral("Старт фильтрации (cброс всех фильтров)"));
    ui.table->setSortingEnabled(false);
    show_events(get_all_events(session.value()));
    ui.btn_filter->setEnabled(false);
    ui.table->setSortingEnabled(true);
    log_info(QStringLiteral("Фильтры успешно применены"));
}

// Replaces all rows but leaves the sorting switch alone: callers turn sorting off first and on
// afterwards, so the rows are sorted once, when complete.
void MainWindow::show_events(const QList<Event>& events)
{
    table_model->clear();
    for (const Event& event : events)
        add_row_in_table(event);

    // With 40 events stored and 12 passed in, the label ends in "12 из 40"; with all 40 passed in,
    // it shows just 40, even if a filter produced them.
    const qint64 stored = get_count_of_logs_in_db();
    const qint64 shown = events.size();
    ui.label_count_of_log_entries->setText(
        shown == stored ? QStringLiteral("Количество записей: %1").arg(stored)
                        : QStringLiteral("Количество записей: %1 из %2").arg(shown).arg(stored));
}

std::optional<EventFilter> MainWindow::read_filter_criteria()
{
    EventFilter criteria;
    // If both edits show 10:00:05, the range runs from 10:00:05.000 to 10:00:05.999 and so still
    // covers one full second.
    if (ui.checkbox_datetime->isChecked()) {
        // Whole seconds as the edits show them; the end takes its whole second.
        criteria.date_time_range = qMakePair(shown_second(*ui.filter_datetime_from),
                                             shown_second(*ui.filter_datetime_to).addMSecs(999));
    }

    // Each entry ties a tick box and its text to the member of criteria it fills. The condition
    // pointer refers to the local criteria, so the entries must not outlive this call.
    struct NumberField {
        QCheckBox* box;
        QString text;
        const char* caption;
        std::optional<qint64>* condition;
    };
    const bool has_codes = ui.filter_event_code->count() > 0;
    const NumberField fields[] = {
        {ui.checkbox_mzo, ui.filter_mzo->text(), "МЗО-И", &criteria.mzo},
        {ui.checkbox_pvn, ui.filter_pvn->text(), "ПВН-И", &criteria.pvn},
        {ui.checkbox_au, ui.filter_au->text(), "АУ", &criteria.au},
        {ui.checkbox_channel, ui.filter_channel->text(), "Канал", &criteria.channel},
        {ui.checkbox_event_code, has_codes ? ui.filter_event_code->currentText() : QString(),
         "Код события", &criteria.event_code},
        {ui.checkbox_add_param, ui.filter_add_param->text(), "Доп. параметр", &criteria.addit_param},
    };
    for (const NumberField& field : fields) {
        // A ticked box with an empty field sets no condition and raises no error.
        if (!field.box->isChecked() || field.text.isEmpty())
            continue;
        const WholeNumberText number = field.box == ui.checkbox_event_code
                                           ? read_event_code_entry(field.text)
                                           : read_whole_number(field.text);
        if (number.status == WholeNumberText::Status::Number) {
            *field.condition = number.value;
            continue;
        }
        const QString caption = QString::fromUtf8(field.caption);
        // The two-argument arg() fills both places in one pass, so a "%2" typed by the user is not
        // taken for a placeholder.
        const QString problem =
            number.status == WholeNumberText::Status::OutOfRange
                ? QStringLiteral("Число «%1» в поле «%2» слишком велико.").arg(field.text, caption)
                : QStringLiteral("Значение «%1» в поле «%2» не является целым числом.")
                      .arg(field.text, caption);
        log_warning(QStringLiteral("Ошибка фильтрации. ") + problem);
        QMessageBox::warning(
            this, QStringLiteral("Ошибка"),
            problem + QStringLiteral(" Введите в поле «%1» целое число, например 3, "
                                     "или снимите отметку фильтра.")
                          .arg(caption));
        // The first bad field ends the reading; a second one is reported only at the next attempt.
        return std::nullopt;
    }
    return criteria;
}

// Only ever enables: with an empty store the button keeps its present state.
void MainWindow::update_filter()
{
    if (get_count_of_logs_in_db() > 0)
        ui.btn_filter->setEnabled(true);
}

// addItems appends, so the list is cleared first to avoid duplicates. The code selected before is
// not restored.
void MainWindow::update_event_code_filter(bool)
{
    ui.filter_event_code->clear();
    ui.filter_event_code->addItems(get_events_codes(session.value()));
}
