#pragma once
// The reading run as the window shows it: the address dialog, the progress
// dialog of each unit, its result for a few seconds, the cancelling notice
// and the run's results. The run itself is the JobCenter's; these show what
// it announces and run the modal loops a run lives in.
//
// A run lives in the progress dialog's modal loop, one unit after another:
// unit_started shows the dialog, and the unit's end closes it and runs the
// result dialog's loop inside it. Between two units (while the worker lets go
// of the port) input waits, so that nothing else starts meanwhile.
#include "ui/dialogs/canceling_mzo_reading_dialog.h"
#include "ui/dialogs/reading_progress_dialog.h"
#include "ui/dialogs/select_mzo_adress_dialog.h"
#include "ui/dialogs/success_reading_multiple_dialog.h"
#include "ui/dialogs/success_reading_single_mzo_dialog.h"

#include <QList>
#include <QObject>

#include <memory>

class JobCenter;
class QWidget;

class ReadingScreens : public QObject, public ReadingRunStarter, public ReadingProgressParent {
    Q_OBJECT
public:
    // `jobs` outlives the screens; boxes are owned by `window`.
    ReadingScreens(JobCenter& jobs, QWidget* window);
    ~ReadingScreens() override;

    // The address dialog; an accepted list runs the whole reading from
    // inside its "Применить", so this returns when the run is over.
    void select_mzo_adress();
    // Reads the units, shows the results; returns when the user has closed
    // them. A refusal (no port, monitoring runs, a store that cannot be
    // written) is told in a box.
    void start_reading_all_mzo(const QList<int>& adresses, bool add_to_read = false) override;
    QString line_scan_port() const override;
    bool is_monitoring_running() const override;
    bool wait_for_free_line() override;

    // A unit has started: the progress dialog shows it until its end.
    void start_reading_one_mzo(int adress);
    void add_rows_in_results_reading_table();
    // On the program's end: every dialog of a run closes, and with it its loop.
    void close_all();

signals:
    // After a search that found nothing, or the progress dialog's button:
    // the line's traffic.
    void traffic_window_requested();
    // A run's modal progress dialog (`owner`) begins, or it ended (null): the
    // traffic window belongs under it meanwhile, or a modal dialog blocks it.
    void modal_owner_changed(QWidget* owner);
    // The run's results have been closed: the table is the run's.
    void run_shown();

private:
    void show_reading_progress(int value);
    void show_reading_times(qint64 elapsed_seconds, double remaining_seconds);
    // The unit's end: the progress (and cancelling) dialog closes and the
    // unit's result shows for a few seconds.
    void show_unit_result(bool is_error);
    void show_reading_error(const QString& error_msg);
    // Shows a unit's result dialog until "Ок", Esc or the end of its display time.
    void show_reading_result(SuccessReadingSingleMZODialog& dialog);
    // Runs the units' loops until the run has finished; false when the
    // program is leaving meanwhile.
    bool follow_run();
    void show_results();

    // The progress dialog's "Отмена", in this order.
    void cancel_current_reading_worker() override;
    void set_mzo_reading_canceled() override;
    void exec_cancelling_reading_process_dialog() override;
    void close_reading_progress_modal_dialog() override;

    JobCenter& jobs;
    QWidget* window;
    // Created with the window and reused by every unit and run.
    std::unique_ptr<ReadingProgressDialog> reading_progress_modal_dialog;
    std::unique_ptr<SuccessReadingSingleMZODialog> succes_reading_modal_dialog;
    std::unique_ptr<SuccessReadingSingleMZODialog> no_succes_reading_modal_dialog;
    std::unique_ptr<CancelingMZOReadingDialog> cancelling_reading_process_dialog;
    // The results of the run under way; exists only while the run shows them.
    std::unique_ptr<SuccessReadingMultipleDialog> reading_statistic_modal_dialog;
};
