/*
 * Writes the table to a PDF file and tells the user how it ended. write_report() asks for the file
 * name, gathers the header and summary, and lets a ReportJob drive the writer under the progress
 * dialog. The outcome then picks one of three endings: cancelled is only logged, failed is logged
 * and shown, and success also stores the folder for next time.
 */
#include "ui/report_screens.h"

#include "app/job_center.h"
#include "log/logs_configs.h"
#include "report/report_job.h"
#include "report/report_writer.h"
#include "store/crud.h"
#include "ui/dialogs/report_progress_dialog.h"
#include "ui/dialogs/window_logo.h"
#include "ui/file_chooser.h"
#include "ui/store_writes.h"
#include "ui/table/event_table_model.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QWidget>

namespace {

const QString REPORT_DIALOG_CAPTION = QStringLiteral("Сохранить отчёт");
const QString REPORT_FILE_FILTER = QStringLiteral("PDF (*.pdf)");

}  // namespace

ReportScreens::ReportScreens(EventTableModel& model_param, JobCenter& jobs_param, const FileChooser& file_chooser_param,
                             QWidget* window_param)
    : QObject(window_param), model(model_param), jobs(jobs_param), file_chooser(file_chooser_param), window(window_param)
{
}

void ReportScreens::write_report()
{
    log_info(QStringLiteral("Старт записи отчёта."));
    if (jobs.monitoring().is_running()) {
        QMessageBox::warning(window, QStringLiteral("Ошибка"),
                             QStringLiteral("Остановите мониторинг перед записью отчёта"));
        return;
    }
    // One moment serves both the proposed file name and the header, so the two agree.
    const QDateTime now = QDateTime::currentDateTime();
    const QString folder = get_report_folder(jobs.listing())
                               .value_or(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QString filename = file_chooser.get_save_file_name(window, REPORT_DIALOG_CAPTION,
                                                       QDir(folder).filePath(report_file_name(now)), REPORT_FILE_FILTER);
    if (filename.isEmpty())
        return;
    // A typed "report" becomes "report.pdf", while "report.PDF" stays as it is.
    if (!filename.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        filename += QStringLiteral(".pdf");

    ReportHeader header;
    header.logo = QImage(WINDOW_LOGO_FILE);
    // Labels the local clock reading as UTC without converting it: 14:05 local time stays 14:05.
    header.made_at = QDateTime(now.date(), now.time(), Qt::UTC);
    header.port = jobs.port();
    header.version = program_version();
    header.origin = jobs.events_origin();
    const EventSummary summary = summarize(model);
    ReportWriter writer(filename, header, summary, model);
    // Starting from FAILED covers a begin() that returns false: no job runs, and the failure
    // branch below reports the writer's error.
    ReportJob::Outcome outcome = ReportJob::FAILED;
    if (writer.begin()) {
        ReportJob job(writer);
        ReportProgressDialog progress(window);
        outcome = progress.run(job);
    }

    if (outcome == ReportJob::CANCELLED) {
        log_info(QStringLiteral("Запись отчёта отменена, файл %1 не создан").arg(filename));
        return;
    }
    if (outcome == ReportJob::FAILED) {
        const QString text = QStringLiteral("Не удалось записать отчёт в файл %1: %2").arg(filename, writer.error());
        log_error(text);
        QMessageBox::warning(window, QStringLiteral("Ошибка"), text);
        return;
    }
    // Reached only after success, so a cancelled or failed report leaves the remembered folder
    // alone.
    write_store(window, jobs.store().path(),
                [&] { remember_report_folder(jobs.store(), QFileInfo(filename).absolutePath()); });
    const QString text = QStringLiteral("Отчёт %1 успешно создан").arg(filename);
    log_info(text);
    QMessageBox::information(window, QStringLiteral("Успешно"), text);
}
