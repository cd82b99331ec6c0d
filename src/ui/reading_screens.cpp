/*
 * Drives the modal dialogs of a reading run and keeps them in step with the run's signals. The
 * address dialog is handed this object as the starter of a run; start_reading_all_mzo() then
 * starts the job, follows it loop by loop in follow_run() and ends with the results dialog. The
 * run's signals fill the progress dialog and, at a unit's end, replace it with a result dialog.
 * The unit dialogs are made once and reused, so a new showing must overwrite the texts left by the
 * last. The program may leave while such a loop runs, so has_left() is asked before going on.
 */
#include "ui/reading_screens.h"

#include "app/duration_text.h"
#include "app/job_center.h"
#include "app/remaining_time.h"
#include "ui/dialogs/reading_results.h"

#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

namespace {

// How long a unit's result stays on screen unless the user closes it sooner.
constexpr int READING_RESULT_SHOWN_MS = 3000;

const QString ERROR_TITLE = QStringLiteral("Ошибка");

}  // namespace

ReadingScreens::ReadingScreens(JobCenter& jobs_param, QWidget* window_param)
    : QObject(window_param), jobs(jobs_param), window(window_param)
{
    // The slots connected below use these dialogs without a null check, so the dialogs must exist
    // before the run can signal.
    reading_progress_modal_dialog = std::make_unique<ReadingProgressDialog>(*this);
    succes_reading_modal_dialog = std::make_unique<SuccessReadingSingleMZODialog>();
    succes_reading_modal_dialog->setWindowTitle(QStringLiteral("Успешно"));
    no_succes_reading_modal_dialog = std::make_unique<SuccessReadingSingleMZODialog>();
    no_succes_reading_modal_dialog->setWindowTitle(QStringLiteral("Чтение прекращено"));
    cancelling_reading_process_dialog =
        std::make_unique<CancelingMZOReadingDialog>(QStringLiteral("Подождите, идет отмена чтения..."));

    connect(reading_progress_modal_dialog.get(), &ReadingProgressDialog::traffic_window_requested, this,
            &ReadingScreens::traffic_window_requested);

    using R = ReadingRunController;
    ReadingRunController& run = jobs.reading_run();
    connect(&run, &R::progress_changed, this, &ReadingScreens::show_reading_progress);
    connect(&run, &R::unit_time_changed, this, &ReadingScreens::show_reading_times);
    connect(&run, &R::unit_finished, this, &ReadingScreens::show_unit_result);
    connect(&run, &R::failure_to_show, this, &ReadingScreens::show_reading_error);
}

ReadingScreens::~ReadingScreens() = default;

void ReadingScreens::select_mzo_adress()
{
    SelectMZOAdressDialog dialog(*this, jobs.line_scan());
    // After a scan that found nothing: the dialog gives way to the line's
    // traffic, which a modal dialog would leave unusable.
    connect(&dialog, &SelectMZOAdressDialog::traffic_window_requested, this, [this, &dialog] {
        // The captured reference stays valid: the dialog is also the sender, so the connection
        // ends with it.
        dialog.reject();
        emit traffic_window_requested();
    });
    dialog.exec();
}

QString ReadingScreens::line_scan_port() const
{
    return jobs.port();
}

bool ReadingScreens::is_monitoring_running() const
{
    return jobs.monitoring().is_running();
}

bool ReadingScreens::wait_for_free_line()
{
    return jobs.wait_for_free_line();
}

void ReadingScreens::start_reading_all_mzo(const QList<int>& adresses, bool add_to_read)
{
    const JobStart start = jobs.start_reading(adresses, add_to_read);
    // A start can fail without a refusal text; then no box appears and the call just returns.
    if (!start.started) {
        if (!start.refusal.isEmpty())
            QMessageBox::warning(window, ERROR_TITLE, start.refusal);
        return;
    }
    // False means that the program is leaving, so no results dialog may open a new loop.
    if (!follow_run())
        return;
    show_results();
    // The quit may also have come while the results were on screen, so it is asked again before
    // the window is told.
    if (!jobs.has_left())
        emit run_shown();
}

// Each pass runs one loop. Once the program is leaving, the run is left
// where it stands (its worker stopped): a loop run after a quit returns at
// once, -1 for a plain event loop.
bool ReadingScreens::follow_run()
{
    const ReadingRunController& run = jobs.reading_run();
    emit modal_owner_changed(reading_progress_modal_dialog.get());
    while (run.is_run_in_progress() && !jobs.has_left()) {
        // A visible progress dialog means that a unit is on screen, and its loop runs until the
        // dialog closes. Otherwise the run is between units, and the pass waits below for the next
        // start or the run's end.
        if (reading_progress_modal_dialog->isVisible()) {
            reading_progress_modal_dialog->exec();
            continue;
        }
        // The loop object is local to one pass, so its two connections vanish with it and cannot
        // quit a later loop.
        QEventLoop between_units;
        connect(&run, &ReadingRunController::unit_started, &between_units, &QEventLoop::quit);
        connect(&run, &ReadingRunController::run_finished, &between_units, &QEventLoop::quit);
        // User input is held back during this wait, not discarded. The two signals end it through
        // quit(), which gives 0, so a negative result can only mean the application's own quit;
        // noting it here keeps the next pass from spinning.
        if (between_units.exec(QEventLoop::ExcludeUserInputEvents) < 0) {
            jobs.leave();
            close_all();
        }
    }
    emit modal_owner_changed(nullptr);
    return !jobs.has_left();
}

void ReadingScreens::show_results()
{
    const EventsOrigin& origin = jobs.events_origin();
    reading_statistic_modal_dialog = std::make_unique<SuccessReadingMultipleDialog>();
    reading_statistic_modal_dialog->show();
    add_rows_in_results_reading_table();
    reading_statistic_modal_dialog->label_count_of_logs_statistic->setText(
        QStringLiteral("Итого записей: %1").arg(origin.total_events));
    reading_statistic_modal_dialog->label_final_loading_time->setText(
        QStringLiteral("Общее время чтения: ") + duration_text(std::chrono::seconds(origin.run_seconds)));
    reading_statistic_modal_dialog->exec();
    // From here until the next run's results the pointer is null again, and close_all() passes
    // over it.
    reading_statistic_modal_dialog.reset();
}

void ReadingScreens::start_reading_one_mzo(int adress)
{
    // The reused dialog still holds the previous unit's time, so the clock goes back to zero
    // before it is shown.
    reading_progress_modal_dialog->time_passed->setText(QStringLiteral("   ") + duration_text(std::chrono::seconds(0)));
    reading_progress_modal_dialog->show();
    reading_progress_modal_dialog->label_mzo_adress->setText(QStringLiteral("Адрес МЗО-И: %1").arg(adress));
}

void ReadingScreens::add_rows_in_results_reading_table()
{
    // Works only while show_results() holds the results dialog; at other times the pointer is
    // null.
    fill_mzo_reading_results_table(reading_statistic_modal_dialog->table, jobs.reading_run().results());
    reading_statistic_modal_dialog->fit_to_content();
}

void ReadingScreens::close_all()
{
    // Only the results dialog can be null here; the other four exist from the constructor on.
    QDialog* const dialogs[] = {cancelling_reading_process_dialog.get(), succes_reading_modal_dialog.get(),
                                no_succes_reading_modal_dialog.get(), reading_progress_modal_dialog.get(),
                                reading_statistic_modal_dialog.get()};
    for (QDialog* dialog : dialogs)
        if (dialog)
            dialog->close();
}

void ReadingScreens::show_reading_progress(int value)
{
    reading_progress_modal_dialog->progressbar->setValue(value);
}

void ReadingScreens::show_reading_times(qint64 elapsed_seconds, double remaining_seconds)
{
    reading_progress_modal_dialog->time_passed->setText(QStringLiteral("   ") +
                                                        duration_text(std::chrono::seconds(elapsed_seconds)));
    reading_progress_modal_dialog->time_left->setText(remaining_time_text(remaining_seconds));
}

void ReadingScreens::show_unit_result(bool is_error)
{
    // When this signal arrives inside the progress dialog's loop, closing the dialog does not let
    // follow_run() continue yet: its exec() returns only after this slot has, so the result dialog
    // below runs nested in it.
    reading_progress_modal_dialog->close();
    cancelling_reading_process_dialog->close();

    const ReadingRunController& run = jobs.reading_run();
    const QString elapsed = duration_text(std::chrono::seconds(run.unit_elapsed_seconds()));
    const qint64 received = run.unit_received_count();
    SuccessReadingSingleMZODialog& dialog = is_error ? *no_succes_reading_modal_dialog : *succes_reading_modal_dialog;
    dialog.show();
    // A broken-off unit shows how far it got, for example 40 of 100 entries; a complete one shows
    // only the number received.
    dialog.label_number_of_log_entries->setText(
        is_error ? QStringLiteral("Вычитано:    %1 из %2 ").arg(received).arg(run.unit_events_count())
                 : QStringLiteral("Записей:    %1").arg(received));
    dialog.label_time_passed->setText(QStringLiteral("Время:    ") + elapsed);
    show_reading_result(dialog);
}

void ReadingScreens::show_reading_error(const QString& error_msg)
{
    QMessageBox::warning(window, ERROR_TITLE, error_msg);
}

// The close timer belongs to this showing: closed early by "Ок" or Esc, the
// dialog is not closed by it again when the next unit reuses it.
void ReadingScreens::show_reading_result(SuccessReadingSingleMZODialog& dialog)
{
    QTimer close_timer;
    close_timer.setSingleShot(true);
    connect(&close_timer, &QTimer::timeout, &dialog, &QDialog::close);
    close_timer.start(READING_RESULT_SHOWN_MS);
    dialog.exec();
}

void ReadingScreens::cancel_current_reading_worker()
{
    jobs.reading_run().stop_unit();
}

void ReadingScreens::set_mzo_reading_canceled()
{
    jobs.reading_run().cancel_remaining_units();
}

void ReadingScreens::exec_cancelling_reading_process_dialog()
{
    // Blocks the caller until the notice closes; show_unit_result() closes it once the unit
    // reports its end, and close_all() does so too.
    cancelling_reading_process_dialog->exec();
}

void ReadingScreens::close_reading_progress_modal_dialog()
{
    reading_progress_modal_dialog->close();
}
