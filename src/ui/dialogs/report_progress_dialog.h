#pragma once
// The report's progress: the pages written of all, and "Отмена". It follows
// the report's job, which writes between the events of the dialog's modal loop.
#include "report/report_job.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class ReportProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportProgressDialog(QWidget* parent = nullptr);

    // Starts `job` and shows its progress until it has finished (written,
    // failed, or cancelled by "Отмена").
    ReportJob::Outcome run(ReportJob& job);

    QLabel* label_pages = nullptr;
    QProgressBar* progressbar = nullptr;
    QPushButton* btn_cancel = nullptr;

protected:
    // Esc and the window's close button cancel, as "Отмена" does.
    void reject() override;

private:
    void show_progress(int pages_written, int page_count);

    ReportJob* job_ = nullptr;
};
