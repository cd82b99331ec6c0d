#pragma once
// The results of a reading run: one row per unit read, the run's total count
// of records and its total time. The window fills the table and the labels.
#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

class SuccessReadingMultipleDialog : public QDialog {
    Q_OBJECT
public:
    SuccessReadingMultipleDialog();
    // Once the table is filled: the stated widths fit Windows' fonts at 96 dpi;
    // with larger fonts the columns and the dialog grow until headers and
    // cells show whole, and the dialog grows in height to show the rows.
    void fit_to_content();

    QTableWidget* table = nullptr;
    QLabel* label_count_of_logs_statistic = nullptr;
    QLabel* label_final_loading_time = nullptr;
    QPushButton* btn_ok = nullptr;
};
