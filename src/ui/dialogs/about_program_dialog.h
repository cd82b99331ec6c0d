#pragma once
// What the program is, its version and how to reach its maker.
#include <QDialog>
#include <QString>

class QLabel;

// How to reach the program's maker. A test build has none to show: its
// contacts were left at their placeholders when it was configured.
struct MakerContacts {
    QString site;
    QString support_email;
    QString office_phone;
    bool given = false;
};

// This build's own contacts (CMake's MZO_MAKER_SITE, MZO_SUPPORT_EMAIL,
// MZO_OFFICE_PHONE).
MakerContacts built_maker_contacts();

class AboutProgramDialog : public QDialog {
    Q_OBJECT
public:
    // Without given contacts a line says "Тестовая сборка" in place of the
    // three contact lines, which are hidden: a placeholder address would
    // send the user's letter nowhere.
    explicit AboutProgramDialog(const MakerContacts& contacts = built_maker_contacts());

    QLabel* label_picture = nullptr;
    QLabel* label_description = nullptr;
    QLabel* label_version = nullptr;
    // Shown instead of the contacts in a test build.
    QLabel* label_test_build = nullptr;
    // The maker's site as a link that opens in the system's web browser.
    QLabel* label_site = nullptr;
    QLabel* label_support = nullptr;
    QLabel* label_phone = nullptr;
};
