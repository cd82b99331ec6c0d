/*
 * Switches between the table and its summary, keeps the visible summary up to date, and turns
 * clicks in it into filter criteria. Changes of the model's rows start a single-shot timer, whose
 * timeout summarizes the model anew. A click comes as one of three signals, all ending in
 * filter_from_summary, which fills the filter fields, brings the table back and applies the
 * filter.
 */
#include "ui/summary_panel.h"

#include "app/job_center.h"
#include "log/logs_configs.h"
#include "ui/main_window_ui.h"
#include "ui/summary_view.h"
#include "ui/table/event_table_model.h"
#include "ui/table_contents.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>

namespace {

// The summary follows the table this long after its last change: a reading
// adds rows one by one.
constexpr int SUMMARY_REFRESH_MS = 300;

}  // namespace

SummaryPanel::SummaryPanel(const MainWindowUi& ui_param, EventTableModel& model_param, JobCenter& jobs_param,
                           TableContents& contents_param, QObject* parent)
    : QObject(parent), ui(ui_param), model(model_param), jobs(jobs_param), contents(contents_param)
{
    summary_refresh = new QTimer(this);
    summary_refresh->setSingleShot(true);
    summary_refresh->setInterval(SUMMARY_REFRESH_MS);
    connect(summary_refresh, &QTimer::timeout, this, &SummaryPanel::refresh_summary_view);
    connect(ui.btn_summary, &QPushButton::toggled, this, &SummaryPanel::switch_summary_view);
    // One list can hold only signals of one signature; modelReset and layoutChanged have others
    // and are connected separately.
    for (auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&model, change, this, &SummaryPanel::table_rows_changed);
    connect(&model, &QAbstractItemModel::modelReset, this, &SummaryPanel::table_rows_changed);
    connect(&model, &QAbstractItemModel::layoutChanged, this, &SummaryPanel::table_rows_changed);

    connect(ui.summary_view, &SummaryView::unit_chosen, this, [this](qint64 mzo) {
        filter_from_summary(mzo, std::nullopt, std::nullopt);
    });
    connect(ui.summary_view, &SummaryView::code_chosen, this, [this](qint64 mzo, qint64 event_code) {
        filter_from_summary(mzo, event_code, std::nullopt);
    });
    connect(ui.summary_view, &SummaryView::stretch_chosen, this,
            [this](qint64 mzo, const QDateTime& first, const QDateTime& last) {
                filter_from_summary(mzo, std::nullopt, qMakePair(first, last));
            });
}

void SummaryPanel::switch_summary_view(bool summary_shown)
{
    if (summary_shown) {
        // Refreshed before it is shown, because changes made while the table was in front did not
        // start the timer.
        refresh_summary_view();
        ui.views->setCurrentWidget(ui.summary_view);
    } else {
        // A refresh still pending would summarize the rows for a view no longer in front.
        summary_refresh->stop();
        ui.views->setCurrentWidget(ui.table);
    }
}

void SummaryPanel::table_rows_changed()
{
    if (ui.btn_summary->isChecked())
        summary_refresh->start();
}

void SummaryPanel::refresh_summary_view()
{
    // The model is passed a second time as the rows that the hover text reads later.
    ui.summary_view->show_summary(summarize(model), &model);
}

// The unit (and the code or the stretch) joins the criteria already set,
// since the summary showed the rows they let through.
void SummaryPanel::filter_from_summary(qint64 mzo, std::optional<qint64> event_code,
                                       std::optional<QPair<QDateTime, QDateTime>> stretch)
{
    // A refused filter must not leave its condition behind in the fields,
    // where a later "Фильтровать" would apply it unasked.
    if (jobs.monitoring().is_running()) {
        contents.refuse_filtering_while_monitoring();
        return;
    }
    ui.filter_mzo->setText(QString::number(mzo));
    ui.checkbox_mzo->setChecked(true);
    if (event_code) {
        // The separator belongs to the prefix so that code 1 looks for "1 - " and does not match
        // an item beginning "12 - ".
        const QString prefix = QStringLiteral("%1 - ").arg(*event_code);
        for (int item = 0; item < ui.filter_event_code->count(); ++item) {
            if (ui.filter_event_code->itemText(item).startsWith(prefix))
                ui.filter_event_code->setCurrentIndex(item);
        }
        ui.checkbox_event_code->setChecked(true);
    }
    if (stretch) {
        for (auto [edit, moment] : {qMakePair(ui.filter_datetime_from, stretch->first),
                                    qMakePair(ui.filter_datetime_to, stretch->second)}) {
            edit->setDate(moment.date());
            edit->setTime(moment.time());
        }
        ui.checkbox_datetime->setChecked(true);
    }
    log_info(QStringLiteral("Фильтр задан из сводки: МЗО-И %1").arg(mzo));
    // Unchecking emits toggled, so switch_summary_view stops the timer and shows the table before
    // the filter runs. With the button still checked, rows changed by the filter would start
    // another refresh.
    ui.btn_summary->setChecked(false);
    contents.apply_filter();
}
