/*
 * Runs a report job under a modal dialog and turns its signals into a page bar and a return value.
 * run() connects to the job, starts it and blocks in exec() until the job ends or the dialog is
 * rejected. job_ is set only for that span, so reject() has a job to cancel just while one runs.
 */
#include "ui/dialogs/report_progress_dialog.h"

#include "ui/dialogs/window_logo.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ReportProgressDialog::ReportProgressDialog(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Отчёт"));
    set_window_logo(*this);
    label_pages = new QLabel(QStringLiteral("Подождите, идёт запись отчёта"));
    label_pages->setObjectName(QStringLiteral("label_pages"));
    progressbar = new QProgressBar;
    progressbar->setObjectName(QStringLiteral("progressbar"));
    progressbar->setMinimumWidth(300);
    btn_cancel = new QPushButton(QStringLiteral("Отмена"));
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    connect(btn_cancel, &QPushButton::clicked, this, &ReportProgressDialog::reject);

    auto layout = new QVBoxLayout(this);
    layout->addWidget(label_pages);
    layout->addWidget(progressbar);
    layout->addWidget(btn_cancel, 0, Qt::AlignHCenter);
}

ReportJob::Outcome ReportProgressDialog::run(ReportJob& job)
{
    job_ = &job;
    progressbar->setRange(0, job.page_count());
    progressbar->setValue(0);
    // Stands when the loop ends without the job's finished signal.
    ReportJob::Outcome outcome = ReportJob::CANCELLED;
    const QMetaObject::Connection shown =
        connect(&job, &ReportJob::progress, this, &ReportProgressDialog::show_progress);
    const QMetaObject::Connection ended = connect(&job, &ReportJob::finished, this, [this, &outcome](ReportJob::Outcome end) {
        outcome = end;
        accept();
    });
    job.start();
    exec();
    // Closed otherwise than by the job's end (the program's quit): the job stops here.
    job.cancel();
    // The lambda holds a reference to the local `outcome`, so neither connection may outlive this
    // call; a job emitting later would write to a dead variable.
    disconnect(shown);
    disconnect(ended);
    job_ = nullptr;
    return outcome;
}

void ReportProgressDialog::reject()
{
    if (job_)
        job_->cancel();
    QDialog::reject();
}

void ReportProgressDialog::show_progress(int pages_written, int page_count)
{
    progressbar->setValue(pages_written);
    label_pages->setText(
        QStringLiteral("Подождите, идёт запись отчёта: страница %1 из %2").arg(pages_written).arg(page_count));
}
