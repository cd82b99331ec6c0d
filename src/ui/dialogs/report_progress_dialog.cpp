#include "ui/dialogs/report_progress_dialog.h"

#include "report/report_writer.h"
#include "ui/dialogs/window_logo.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Pages are written for this long before the loop takes its events again.
constexpr int SLICE_MS = 40;

}  // namespace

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

ReportProgressDialog::Outcome ReportProgressDialog::run(ReportWriter& writer)
{
    writer_ = &writer;
    cancel_asked_ = false;
    progressbar->setRange(0, writer.page_count());
    progressbar->setValue(0);
    outcome_ = CANCELLED;
    QTimer::singleShot(0, this, &ReportProgressDialog::write_some_pages);
    exec();
    writer_ = nullptr;
    if (outcome_ != WRITTEN)
        writer.cancel();
    return outcome_;
}

void ReportProgressDialog::reject()
{
    cancel_asked_ = true;
    outcome_ = CANCELLED;
    QDialog::reject();
}

void ReportProgressDialog::write_some_pages()
{
    if (!writer_ || cancel_asked_ || !isVisible())
        return;
    QElapsedTimer slice;
    slice.start();
    while (!writer_->done() && slice.elapsed() < SLICE_MS) {
        if (!writer_->write_next_page()) {
            end_with(FAILED);
            return;
        }
    }
    progressbar->setValue(writer_->pages_written());
    label_pages->setText(QStringLiteral("Подождите, идёт запись отчёта: страница %1 из %2")
                             .arg(writer_->pages_written())
                             .arg(writer_->page_count()));
    if (!writer_->done()) {
        QTimer::singleShot(0, this, &ReportProgressDialog::write_some_pages);
        return;
    }
    end_with(writer_->finish() ? WRITTEN : FAILED);
}

void ReportProgressDialog::end_with(Outcome outcome)
{
    outcome_ = outcome;
    accept();
}
