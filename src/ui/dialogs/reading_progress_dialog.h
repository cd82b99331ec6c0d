#pragma once
// Per-unit progress of a reading run: the unit's address, the bar, the
// elapsed and remaining time, and "Отмена".
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// What "Отмена" of the progress dialog needs from the window that runs the
// reading; the dialog calls these in this order.
class ReadingProgressParent {
public:
    virtual ~ReadingProgressParent() = default;
    // Sets the cancel flag `is_canceled` of the current reading worker.
    virtual void cancel_current_reading_worker() = 0;
    // Sets the run's `is_mzo_reading_canceled`: no further unit is started.
    virtual void set_mzo_reading_canceled() = 0;
    // Shows `cancelling_reading_process_dialog` and runs its modal loop; it
    // returns when the window closes that dialog at the unit's end.
    virtual void exec_cancelling_reading_process_dialog() = 0;
    // Closes `reading_progress_modal_dialog` (normally closed already by then).
    virtual void close_reading_progress_modal_dialog() = 0;
};

class ReadingProgressDialog : public QDialog {
    Q_OBJECT
public:
    // `window` becomes `parent`; it is not the Qt parent (the dialog is a
    // window of its own) and must outlive the dialog.
    explicit ReadingProgressDialog(ReadingProgressParent& window);

    ReadingProgressParent& parent;
    // The window writes these per unit and on every tick.
    QLabel* label_mzo_adress = nullptr;
    QProgressBar* progressbar = nullptr;
    QLabel* label_time_passed = nullptr;
    QLabel* time_passed = nullptr;
    QLabel* label_time_left = nullptr;
    QLabel* time_left = nullptr;
    QPushButton* btn_cancel = nullptr;
    // «Обмен с устройствами»: the line's traffic beside the reading.
    QPushButton* btn_traffic = nullptr;

signals:
    void traffic_window_requested();

public slots:
    // "Отмена": stops the current worker and the run, and waits in the
    // cancelling notice until the unit has ended.
    void close_dialog();

protected:
    // The dialog ends only with its unit: no key closes it, Esc included.
    void keyPressEvent(QKeyEvent* event) override;
    // A close asked for by the system (Alt+F4, the window manager) is refused
    // for the same reason; closing from code goes through.
    void closeEvent(QCloseEvent* event) override;
};
