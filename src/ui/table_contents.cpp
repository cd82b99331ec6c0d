#include "ui/table_contents.h"

#include "app/job_center.h"
#include "core/exceptions.h"
#include "core/filter_text.h"
#include "log/logs_configs.h"
#include "store/crud.h"
#include "ui/filter_codes.h"
#include "ui/main_window_ui.h"
#include "ui/status_bar_view.h"
#include "ui/table/event_table_model.h"
#include "ui/table/table_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

namespace {

// The moment an edit shows: its whole second, without the sub-second part it
// may carry from the window's construction.
QDateTime shown_second(const QDateTimeEdit& edit)
{
    const QTime time = edit.time();
    return make_naive_datetime(edit.date(), QTime(time.hour(), time.minute(), time.second()));
}

}  // namespace

TableContents::TableContents(const MainWindowUi& ui_param, EventTableModel& model_param, JobCenter& jobs_param,
                             StatusBarView& status_bar_param, QWidget* window_param)
    : QObject(window_param),
      ui(ui_param),
      model(model_param),
      jobs(jobs_param),
      status_bar(status_bar_param),
      window(window_param)
{
}

// The fills read the dictionary loaded at start-up, so a message-file error
// is not expected from them; should one arise, it is shown and later rows go on.

void TableContents::add_row(const Event& event)
{
    try {
        fill_table_rows(*ui.table, event);
    } catch (const IncorrectMessageFileException& error) {
        QMessageBox::warning(window, QStringLiteral("Ошибка"), error.message);
    }
}

void TableContents::add_monitoring_row(const Event& event)
{
    try {
        monitoring_fill_table_rows(*ui.table, event);
    } catch (const IncorrectMessageFileException& error) {
        QMessageBox::warning(window, QStringLiteral("Ошибка"), error.message);
    }
}

void TableContents::clear()
{
    model.clear();
}

void TableContents::show_stored_count()
{
    status_bar.show_stored_count();
}

void TableContents::show_events(const QList<Event>& events)
{
    model.clear();
    for (const Event& event : events)
        add_row(event);
    status_bar.show_events_count(events.size(), jobs.stored_events_count());
}

void TableContents::show_all()
{
    // The "c" of "cброс" is a Latin letter in this record.
    log_info(QStringLiteral("Старт фильтрации (cброс всех фильтров)"));
    ui.table->setSortingEnabled(false);
    show_events(get_all_events(jobs.listing()));
    ui.btn_filter->setEnabled(false);
    ui.table->setSortingEnabled(true);
    log_info(QStringLiteral("Фильтры успешно применены"));
}

void TableContents::apply_filter()
{
    log_info(QStringLiteral("Старт фильтрации"));
    if (jobs.monitoring().is_running()) {
        ui.btn_filter->setEnabled(false);
        refuse_filtering_while_monitoring();
        return;
    }
    const std::optional<EventFilter> criteria = read_filter_criteria();
    if (!criteria)
        return;
    // A stopped monitoring worker's last rows come before the filtered ones,
    // which replace them, never on top of them.
    if (!jobs.wait_for_free_line())
        return;

    ui.table->setSortingEnabled(false);
    show_events(get_filtered_events(jobs.listing(), *criteria));
    ui.btn_filter->setEnabled(false);
    // Switching sorting on re-sorts by the header's sort column and order.
    ui.table->setSortingEnabled(true);
    log_info(QStringLiteral("Фильтры успешно применены"));
}

void TableContents::refuse_filtering_while_monitoring()
{
    QMessageBox::warning(window, QStringLiteral("Ошибка"),
                         QStringLiteral("Остановите мониторинг перед началом фильтрации"));
    log_warning(
        QStringLiteral("Ошибка фильтрации. Необходимо остановить мониториг перед применением фильтров."));
}

void TableContents::show_beside_monitoring(const QList<Event>& events)
{
    // Ordered by the header, as monitoring's start shows the table, and left
    // sortable or not as it was.
    const bool sortable = ui.table->isSortingEnabled();
    ui.table->setSortingEnabled(false);
    show_events(events);
    ui.table->setSortingEnabled(true);
    ui.table->setSortingEnabled(sortable);
}

void TableContents::enable_filter()
{
    if (jobs.stored_events_count() > 0)
        ui.btn_filter->setEnabled(true);
}

void TableContents::update_event_codes()
{
    ui.filter_event_code->clear();
    ui.filter_event_code->addItems(get_events_codes(jobs.listing()));
}

void TableContents::settle_after_job()
{
    // Switching sorting on re-sorts the rows by the header's sort column and order.
    ui.table->setSortingEnabled(true);
    update_event_codes();
    if (model.rowCount() > 0)
        ui.btn_save_to_file->setEnabled(true);
}

std::optional<EventFilter> TableContents::read_filter_criteria()
{
    EventFilter criteria;
    if (ui.checkbox_datetime->isChecked()) {
        // Whole seconds as the edits show them; the end takes its whole second.
        criteria.date_time_range = qMakePair(shown_second(*ui.filter_datetime_from),
                                             shown_second(*ui.filter_datetime_to).addMSecs(999));
    }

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
        const QString problem =
            number.status == WholeNumberText::Status::OutOfRange
                ? QStringLiteral("Число «%1» в поле «%2» слишком велико.").arg(field.text, caption)
                : QStringLiteral("Значение «%1» в поле «%2» не является целым числом.")
                      .arg(field.text, caption);
        log_warning(QStringLiteral("Ошибка фильтрации. ") + problem);
        QMessageBox::warning(
            window, QStringLiteral("Ошибка"),
            problem + QStringLiteral(" Введите в поле «%1» целое число, например 3, "
                                     "или снимите отметку фильтра.")
                          .arg(caption));
        return std::nullopt;
    }
    return criteria;
}
