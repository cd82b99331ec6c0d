// Report: the table's rows, their summary and where they came from, as a
// PDF file the user names; written page by page under a progress dialog.
#include "ui/main_window.h"

#include "log/logs_configs.h"
#include "store/crud.h"
#include "ui/dialogs/report_progress_dialog.h"
#include "ui/dialogs/window_logo.h"
#include "ui/store_writes.h"
#include "ui/table/event_table_model.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace {

const QString REPORT_DIALOG_CAPTION = QStringLiteral("Сохранить отчёт");
const QString REPORT_FILE_FILTER = QStringLiteral("PDF (*.pdf)");

}  // namespace

void MainWindow::setup_report()
{
    connect(ui.btn_report, &QPushButton::clicked, this, &MainWindow::write_report);
}

// Runs straight through: refuse during monitoring, ask for a name, collect the header and summary,
// write, then report the outcome. Each early return comes before the folder is remembered, so only
// a finished report changes the next suggestion.
void MainWindow::write_report()
{
    log_info(QStringLiteral("Старт записи отчёта."));
    if (monitoring.is_running()) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"),
                             QStringLiteral("Остановите мониторинг перед записью отчёта"));
        return;
    }
    // Read once, so the suggested file name and the header's time agree however long the file
    // dialog stays open.
    const QDateTime now = QDateTime::currentDateTime();
    const QString folder = get_report_folder(session.value())
                               .value_or(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QString filename = file_chooser.get_save_file_name(this, REPORT_DIALOG_CAPTION,
                                                       QDir(folder).filePath(report_file_name(now)), REPORT_FILE_FILTER);
    // An empty name means the dialog was dismissed: nothing has been written yet.
    if (filename.isEmpty())
        return;
    // "a.PDF" stays as it is, "a" becomes "a.pdf" and "a.txt" becomes "a.txt.pdf".
    if (!filename.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        filename += QStringLiteral(".pdf");

    ReportHeader header;
    header.logo = QImage(WINDOW_LOGO_FILE);
    // Relabels the local wall clock as UTC without converting it: 14:30 local stays 14:30 instead
    // of shifting by the zone's offset.
    header.made_at = QDateTime(now.date(), now.time(), Qt::UTC);
    header.port = chosen_port();
    header.version = program_version();
    header.origin = events_origin;
    // Taken from the same model the writer receives, so the summary and the listed rows describe
    // the same events.
    const EventSummary summary = summarize(*table_model);
    ReportWriter writer(filename, header, summary, *table_model);
    // Stays FAILED when begin() returns false: the progress dialog is then skipped and the failure
    // branch below reports the writer's error.
    ReportProgressDialog::Outcome outcome = ReportProgressDialog::FAILED;
    if (writer.begin()) {
        ReportProgressDialog progress(this);
        outcome = progress.run(writer);
    }

    if (outcome == ReportProgressDialog::CANCELLED) {
        log_info(QStringLiteral("Запись отчёта отменена, файл %1 не создан").arg(filename));
        return;
    }
    if (outcome == ReportProgressDialog::FAILED) {
        // The two-argument arg() fills both places in one pass, so a "%2" inside the file name is
        // not taken for a placeholder.
        const QString text = QStringLiteral("Не удалось записать отчёт в файл %1: %2").arg(filename, writer.error());
        log_error(text);
        QMessageBox::warning(this, QStringLiteral("Ошибка"), text);
        return;
    }
    // The result is not checked: the report already exists, so success is announced even if the
    // folder could not be stored.
    write_store(this, store_session.path(),
                [&] { remember_report_folder(store_session, QFileInfo(filename).absolutePath()); });
    const QString text = QStringLiteral("Отчёт %1 успешно создан").arg(filename);
    log_info(text);
    QMessageBox::information(this, QStringLiteral("Успешно"), text);
}
