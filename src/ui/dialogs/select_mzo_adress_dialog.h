#pragma once
// Address entry: the units to read, typed as a list and ranges ("1, 3, 7, 9-13").
#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QRegExpValidator;

// What the address dialog hands an accepted list to: the main window, which
// runs the reading.
class ReadingRunStarter {
public:
    virtual ~ReadingRunStarter() = default;
    // Called after the dialog has closed itself; returns when the run is over.
    virtual void start_reading_all_mzo(const QList<int>& adresses) = 0;
};

class SelectMZOAdressDialog : public QDialog {
    Q_OBJECT
public:
    // `starter` becomes `parent`; it is not the Qt parent (the dialog is a
    // window of its own) and must outlive the dialog.
    explicit SelectMZOAdressDialog(ReadingRunStarter& starter);

    ReadingRunStarter& parent;
    QLabel* label_select_adress = nullptr;
    QLabel* label_hint = nullptr;
    QLineEdit* adresses = nullptr;
    QRegExpValidator* adresses_validator = nullptr;
    QPushButton* btn_cancel = nullptr;
    QPushButton* btn_apply = nullptr;

    // The typed addresses, ascending, without repeats (see parse_adresses).
    // Throws IncorrectAdressTextException for a piece that is no address.
    QList<int> get_selected_adresses() const;
    // True when the list is acceptable: every address within 1 to 40.
    static bool is_incorret_adresses(const QList<int>& adresses);

public slots:
    // Refuses text that is no address, an empty list and an address outside
    // 1 to 40, each with a warning box over the dialog, which stays open;
    // otherwise closes the dialog and starts the reading run.
    void apply();
    void close_dialog();
};
