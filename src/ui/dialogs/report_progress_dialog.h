#pragma once
// The report's progress: the pages written of all, and "Отмена". It drives
// the writer itself, a few pages at a time between the events of its modal
// loop, so that the window stays painted and "Отмена" is heard.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class ReportWriter;

class ReportProgressDialog : public QDialog {
    Q_OBJECT
public:
    enum Outcome { WRITTEN, CANCELLED, FAILED };

    explicit ReportProgressDialog(QWidget* parent = nullptr);

    // Writes every page of `writer` (begun) and completes the file; returns
    // when done, failed or cancelled. After FAILED the writer's error() says why.
    Outcome run(ReportWriter& writer);

    QLabel* label_pages = nullptr;
    QProgressBar* progressbar = nullptr;
    QPushButton* btn_cancel = nullptr;

protected:
    // Esc and the window's close button cancel, as "Отмена" does.
    void reject() override;

private:
    void write_some_pages();
    void end_with(Outcome outcome);

    ReportWriter* writer_ = nullptr;
    bool cancel_asked_ = false;
    Outcome outcome_ = CANCELLED;
};
