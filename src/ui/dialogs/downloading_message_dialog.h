#pragma once
// A waiting notice without buttons: shown while monitoring reads a large
// batch or a file is imported, and closed by the window when the work ends.
#include <QDialog>
#include <QString>

class QLabel;

class DownloadingMessageDialog : public QDialog {
    Q_OBJECT
public:
    explicit DownloadingMessageDialog(const QString& message);

    QString text;
    QLabel* label_progress = nullptr;

protected:
    // The user cannot close the notice: no key closes it, Esc included.
    void keyPressEvent(QKeyEvent* event) override;
    // A close asked for by the system (Alt+F4, the window manager) is refused
    // too; closing from code goes through.
    void closeEvent(QCloseEvent* event) override;
};
