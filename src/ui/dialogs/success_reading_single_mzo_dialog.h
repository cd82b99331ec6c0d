#pragma once
// One unit's result after it was read: its record count and reading time.
// The window gives each instance its title ("Успешно", "Чтение прекращено")
// and writes both labels.
#include <QDialog>

class QLabel;
class QPushButton;

class SuccessReadingSingleMZODialog : public QDialog {
    Q_OBJECT
public:
    SuccessReadingSingleMZODialog();

    QLabel* label_number_of_log_entries = nullptr;
    QLabel* label_time_passed = nullptr;
    QPushButton* btn_ok = nullptr;

public slots:
    void ok_click();
};
