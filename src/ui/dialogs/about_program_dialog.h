#pragma once
// What the program is, its version and how to reach its maker.
#include <QDialog>

class QLabel;

class AboutProgramDialog : public QDialog {
    Q_OBJECT
public:
    AboutProgramDialog();

    QLabel* label_picture = nullptr;
    QLabel* label_description = nullptr;
    QLabel* label_version = nullptr;
    // The maker's site as a link that opens in the system's web browser.
    QLabel* label_site = nullptr;
    QLabel* label_support = nullptr;
    QLabel* label_phone = nullptr;
};
