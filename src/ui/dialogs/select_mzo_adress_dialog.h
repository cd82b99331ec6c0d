#pragma once
// Address entry: the units to read, typed as a list and ranges ("1, 3, 7, 9-13"),
// or found by "Найти", a scan of addresses 1 to 40 on the chosen port.
#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class LineScanController;
class QCheckBox;
struct LineScanResult;
class SpeedSearchController;
struct SpeedSearchResult;

inline const QString OTHER_SPEEDS_BUTTON = QStringLiteral("Искать на других скоростях");
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRegExpValidator;

// What the address dialog hands an accepted list to and asks before a scan:
// the main window, which runs the reading.
class ReadingRunStarter {
public:
    virtual ~ReadingRunStarter() = default;
    // Called after the dialog has closed itself; returns when the run is over.
    // `add_to_read`: «Добавить к прочитанному» (the store is not emptied;
    // each address read replaces its earlier rows).
    virtual void start_reading_all_mzo(const QList<int>& adresses, bool add_to_read = false) = 0;
    // The chosen port, NO_PORT_SELECTED ("Не выбран") when none is.
    virtual QString line_scan_port() const = 0;
    // Monitoring runs: the scan is refused, as a reading is.
    virtual bool is_monitoring_running() const = 0;
    // Returns once a stopped monitoring that still finishes its last
    // exchange has let go of the port (at once when none holds it), as
    // "Применить" waits; false when the window closed meanwhile.
    virtual bool wait_for_free_line() = 0;
};

class SelectMZOAdressDialog : public QDialog {
    Q_OBJECT
public:
    // `starter` becomes `parent`; it is not the Qt parent (the dialog is a
    // window of its own) and must outlive the dialog, as must `scanner`, the
    // scan job that "Найти" runs (the dialog shows it and holds no state of it).
    SelectMZOAdressDialog(ReadingRunStarter& starter, LineScanController& scanner);

    ReadingRunStarter& parent;
    LineScanController& line_scan;
    QLabel* label_select_adress = nullptr;
    QLabel* label_hint = nullptr;
    QLineEdit* adresses = nullptr;
    QRegExpValidator* adresses_validator = nullptr;
    QPushButton* btn_find = nullptr;
    // Shown while a scan runs: the address being asked, N of 40, and its cancel.
    QProgressBar* scan_progressbar = nullptr;
    QPushButton* btn_stop_scan = nullptr;
    // What the last scan found; beneath the field once a scan has ended.
    QLabel* label_scan_found = nullptr;
    // Shown when a scan found no МЗО-И.
    QPushButton* btn_traffic = nullptr;
    // Shown beside it: the search at the other usual speeds and formats.
    QPushButton* btn_other_speeds = nullptr;
    SpeedSearchController* speed_search = nullptr;
    // «Добавить к прочитанному», off at every opening.
    QCheckBox* checkbox_add_to_read = nullptr;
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
    // "Найти": refused with the reading's texts without a port or while
    // monitoring runs; waits for a stopped monitoring's last exchange, then
    // scans 1 to 40. The field, "Применить" and "Отмена" wait until the
    // scan's end; Esc cancels the scan meanwhile.
    void find_units();
    void cancel_scan();
    // «Искать на других скоростях»: refused as "Найти" is; asks 1 to 40 at
    // each of other_usual_settings() under the progress bar, then names what
    // answered where in place of the search's result.
    void find_at_other_speeds();
    void reject() override;

signals:
    // "Обмен с устройствами": the line's traffic is to be shown.
    void traffic_window_requested();

private:
    void show_scan_progress(int adress, int number, int total);
    void show_scan_result(const LineScanResult& result);
    void set_scanning(bool scanning);
    // Both searches: the chosen port once the search may start (no refusal,
    // a free line), else nothing (a refusal has been told).
    std::optional<QString> free_port_for_search();
    // Both searches: the bar of `steps` with its text, the dialog in its searching state.
    void begin_search(int steps, const QString& format);
    void show_speed_progress(const QString& settings, int adress, int number, int total);
    void show_speed_result(const SpeedSearchResult& result);
};
