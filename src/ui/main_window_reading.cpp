// The reading run: units read one after another into the emptied store and table.
//
// A run lives in nested modal loops. start_reading_one_mzo runs the progress
// dialog's loop; the worker's queued signals drive the window inside it, and
// the slot that ends the unit closes the dialog and runs the result dialog's
// loop, so the unit is over, its result shown, when the progress loop returns.
// The next unit starts only once the previous worker and thread are released:
// the worker frees the port before its last signal, and the release follows
// the end of its thread.
#include "ui/main_window.h"

#include "device/ports.h"
#include "logs_configs.h"
#include "store/crud.h"
#include "ui/remaining_time.h"
#include "ui/store_writes.h"
#include "ui/table/event_table_model.h"
#include "workers/reading_worker.h"

#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QTimer>

namespace {

// How long a unit's result stays on screen unless the user closes it sooner.
constexpr int READING_RESULT_SHOWN_MS = 3000;

const QString ERROR_TITLE = QStringLiteral("Ошибка");

// "[1, 3, 7]"
QString adresses_text(const QList<int>& adresses)
{
    QStringList numbers;
    for (int adress : adresses)
        numbers << QString::number(adress);
    return QLatin1Char('[') + numbers.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

// Construction step: the dialogs every unit and run reuse, and "Считать".
void MainWindow::setup_reading()
{
    reading_progress_modal_dialog = std::make_unique<ReadingProgressDialog>(*this);
    succes_reading_modal_dialog = std::make_unique<SuccessReadingSingleMZODialog>();
    succes_reading_modal_dialog->setWindowTitle(QStringLiteral("Успешно"));
    no_succes_reading_modal_dialog = std::make_unique<SuccessReadingSingleMZODialog>();
    no_succes_reading_modal_dialog->setWindowTitle(QStringLiteral("Чтение прекращено"));
    cancelling_reading_process_dialog =
        std::make_unique<CancelingMZOReadingDialog>(QStringLiteral("Подождите, идет отмена чтения..."));

    connect(ui.btn_start_reading, &QPushButton::clicked, this, &MainWindow::select_mzo_adress);
}

// An accepted address list runs the whole reading from inside the dialog's
// "Применить", so this returns when the run is over.
void MainWindow::select_mzo_adress()
{
    SelectMZOAdressDialog dialog(*this);
    dialog.exec();
}

void MainWindow::start_reading_all_mzo(const QList<int>& adresses)
{
    count_of_adresses = adresses.size();
    log_info(QStringLiteral("Попытка чтения журнала нескольких МЗО-И. Адреса МЗО-И: ") + adresses_text(adresses));

    if (chosen_port() == NO_PORT_SELECTED) {
        log_warning(QStringLiteral("Не выбран порт при старте чтения"));
        QMessageBox::warning(this, ERROR_TITLE, QStringLiteral("Выберите порт"));
        return;
    }
    if (is_monitoring_running) {
        log_warning(QStringLiteral(
            "Старт чтения журнала во время мониторинга. Сначала необходимо остановить мониторинг"));
        QMessageBox::warning(this, ERROR_TITLE, QStringLiteral("Остановите мониторинг перед началом чтения"));
        return;
    }
    if (!wait_for_stopped_monitoring())
        return;

    // A store that cannot be written leaves everything as it was.
    if (!write_store(this, store_session.path(), [this] { clear_events_db(store_session); }))
        return;
    start_timer();
    log_info(QStringLiteral("База данных очищена"));
    unacknowledged_packets->forget_all();
    is_mzo_reading_canceled = false;
    cancel_filtering();
    table_model->clear();
    mzo_log_reading_results.clear();
    total_reading_progress_time = 0;

    for (int adress : adresses) {
        if (is_mzo_reading_canceled)
            continue;
        start_reading_one_mzo(adress);
        set_loaded_events_count();
    }

    reading_statistic_modal_dialog = std::make_unique<SuccessReadingMultipleDialog>();
    reading_statistic_modal_dialog->show();
    add_rows_in_results_reading_table();
    reading_statistic_modal_dialog->label_count_of_logs_statistic->setText(
        QStringLiteral("Итого записей: %1").arg(get_count_of_logs_in_db()));
    reading_statistic_modal_dialog->label_final_loading_time->setText(
        QStringLiteral("Общее время чтения: ") + duration_text(total_reading_progress_time));
    reading_statistic_modal_dialog->exec();
    reading_statistic_modal_dialog.reset();

    // Switching sorting on re-sorts the rows by the header's sort column and order.
    ui.table->setSortingEnabled(true);
    update_event_code_filter();
    if (table_model->rowCount() > 0)
        ui.btn_save_to_file->setEnabled(true);
}

void MainWindow::start_reading_one_mzo(int adress)
{
    log_info(QStringLiteral("Попытка чтения всего журнала. Адрес МЗО-И: %1").arg(adress));

    auto worker = std::make_unique<ReadingMZOWorker>(chosen_port(), adress, startup_dictionaries.store,
                                                     worker_timing);
    worker->share_unacknowledged_packets(unacknowledged_packets);
    ReadingMZOWorker* w = worker.get();
    connect(w, &ReadingMZOWorker::new_table_row, this, &MainWindow::add_row_in_table);
    connect(w, &ReadingMZOWorker::data_rec_trans, this, &MainWindow::set_rec_trans_data);
    connect(w, &ReadingMZOWorker::total_events_count, this, &MainWindow::set_total_events_count);
    connect(w, &ReadingMZOWorker::progressbar_update, this, &MainWindow::set_progressbar_value);
    connect(w, &ReadingMZOWorker::exit_thread_after_finish, this, &MainWindow::stop_reading_after_finish);
    connect(w, &ReadingMZOWorker::tx_rx, this, &MainWindow::get_rx_tx_blink);
    connect(w, &ReadingMZOWorker::reading_error, this, &MainWindow::reading_from_mzo_error);
    connect(w, &ReadingMZOWorker::mzo_reading_result, this, &MainWindow::get_mzo_reading_status);
    connect(w, &ReadingMZOWorker::cancel_all_mzo_reading, this, &MainWindow::cancel_all_mzo_reading);
    event_log_reading_thread = std::make_unique<WorkerThread>(std::move(worker));

    ui.table->setSortingEnabled(false);
    one_reading_rec_packets_count = 0;
    reading_progress_dialog_time = 0;
    reading_progress_modal_dialog->time_passed->setText(QStringLiteral("   ") + duration_text(0));

    event_log_reading_thread->start();
    reading_progress_modal_dialog->show();
    reading_progress_modal_dialog->label_mzo_adress->setText(QStringLiteral("Адрес МЗО-И: %1").arg(adress));
    reading_progress_modal_dialog->exec();

    // The unit's last signal has arrived and its thread is ending. Input
    // waits meanwhile, so that nothing else starts before the port is free.
    WorkerThread* thread = event_log_reading_thread.get();
    if (!thread->is_released()) {
        QEventLoop until_released;
        connect(thread, &WorkerThread::finished, &until_released, &QEventLoop::quit);
        until_released.exec(QEventLoop::ExcludeUserInputEvents);
    }
    event_log_reading_thread.reset();
}

void MainWindow::reading_from_mzo_error(const QString& error_msg)
{
    stop_reading_after_finish(true);
    // In a run of several addresses the failure shows in the results dialog.
    if (count_of_adresses == 1)
        QMessageBox::warning(this, ERROR_TITLE, error_msg);
}

// The unit's values as they stood when its status arrived, just before its end is handled.
void MainWindow::get_mzo_reading_status(int adress, const QString& status)
{
    mzo_log_reading_results.append(MZOReadingResult{adress, status, count_of_log_entries_in_mzo,
                                                    one_reading_rec_packets_count,
                                                    reading_progress_dialog_time});
}

void MainWindow::add_rows_in_results_reading_table()
{
    fill_mzo_reading_results_table(reading_statistic_modal_dialog->table, mzo_log_reading_results);
    reading_statistic_modal_dialog->fit_to_content();
}

// Receivers of the one-second timer, after the running-time clock.

// The unit's clock runs only between its first packet and a full bar; the
// estimate assumes the rate so far holds for the entries left.
void MainWindow::set_reading_progress_dialog_time()
{
    if (reading_progress_modal_dialog->progressbar->value() >= 100 || one_reading_rec_packets_count <= 0)
        return;
    ++reading_progress_dialog_time;
    const double remaining =
        remaining_seconds(count_of_log_entries_in_mzo, one_reading_rec_packets_count, reading_progress_dialog_time);
    reading_progress_modal_dialog->time_passed->setText(QStringLiteral("   ")
                                                        + duration_text(reading_progress_dialog_time));
    reading_progress_modal_dialog->time_left->setText(remaining_time_text(remaining));
}

void MainWindow::set_total_reading_time()
{
    ++total_reading_progress_time;
}

// The bar's range is 0 to 100; a larger share leaves it as it was.
void MainWindow::set_progressbar_value(bool)
{
    if (count_of_log_entries_in_mzo <= 0)
        return;
    const qint64 percent = one_reading_rec_packets_count * 100 / count_of_log_entries_in_mzo;
    if (percent <= 100)
        reading_progress_modal_dialog->progressbar->setValue(static_cast<int>(percent));
}

// The worker reports 0 first, then the unit's real count once it has read it;
// an import reports the number of stored events.
void MainWindow::set_total_events_count(int total_events_count)
{
    count_of_log_entries_in_mzo = total_events_count;
}

// The unit's end: the progress (and cancelling) dialog closes and the
// unit's result shows for a few seconds.
void MainWindow::stop_reading_after_finish(bool is_error)
{
    if (event_log_reading_thread) {
        event_log_reading_thread->stop();
        event_log_reading_thread->quit();
    }
    reading_progress_modal_dialog->progressbar->setValue(0);
    reading_progress_modal_dialog->close();
    cancelling_reading_process_dialog->close();

    const QString elapsed = duration_text(reading_progress_dialog_time);
    if (!is_error) {
        log_info(QStringLiteral("Чтение журнала завершено успешно."));
        log_info(QStringLiteral("Вычитано записей: %1.").arg(one_reading_rec_packets_count));
        log_info(QStringLiteral("Время чтения: %1.").arg(elapsed));
        SuccessReadingSingleMZODialog& dialog = *succes_reading_modal_dialog;
        dialog.show();
        dialog.label_number_of_log_entries->setText(
            QStringLiteral("Записей:    %1").arg(one_reading_rec_packets_count));
        dialog.label_time_passed->setText(QStringLiteral("Время:    ") + elapsed);
        show_reading_result(dialog);
    } else {
        log_info(QStringLiteral("Чтение журнала завершено с ошибкой или отменено."));
        log_info(QStringLiteral("Вычитано записей: %1 из %2.")
                     .arg(one_reading_rec_packets_count)
                     .arg(count_of_log_entries_in_mzo));
        log_info(QStringLiteral("Время чтения: %1.").arg(elapsed));
        SuccessReadingSingleMZODialog& dialog = *no_succes_reading_modal_dialog;
        dialog.show();
        dialog.label_number_of_log_entries->setText(QStringLiteral("Вычитано:    %1 из %2 ")
                                                        .arg(one_reading_rec_packets_count)
                                                        .arg(count_of_log_entries_in_mzo));
        dialog.label_time_passed->setText(QStringLiteral("Время:    ") + elapsed);
        show_reading_result(dialog);
    }
}

// The close timer belongs to this showing: closed early by "Ок" or Esc, the
// dialog is not closed by it again when the next unit reuses it.
void MainWindow::show_reading_result(SuccessReadingSingleMZODialog& dialog)
{
    QTimer close_timer;
    close_timer.setSingleShot(true);
    connect(&close_timer, &QTimer::timeout, &dialog, &QDialog::close);
    close_timer.start(READING_RESULT_SHOWN_MS);
    dialog.exec();
}

void MainWindow::cancel_all_mzo_reading(bool)
{
    is_mzo_reading_canceled = true;
}

// The progress dialog's "Отмена".

void MainWindow::cancel_current_reading_worker()
{
    if (event_log_reading_thread)
        event_log_reading_thread->stop();
}

void MainWindow::set_mzo_reading_canceled()
{
    is_mzo_reading_canceled = true;
}

void MainWindow::exec_cancelling_reading_process_dialog()
{
    cancelling_reading_process_dialog->exec();
}

void MainWindow::close_reading_progress_modal_dialog()
{
    reading_progress_modal_dialog->close();
}
