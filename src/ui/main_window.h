#pragma once
// The program's single main window: toolbar row (filters and action buttons),
// the event table and the status-bar row.
#include "store/session.h"
#include "core/events_codes.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QTime>

#include <optional>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

// One unit's outcome in a reading run, as the run's results list it.
struct MZOReadingResult {
    int adress = 0;
    QString status;  // "Успешно", "Отмена", "Нет связи" or "Ошибка чтения"
    qint64 total_events_count = 0;
    qint64 received_events_count = 0;
    QTime elapsed_time;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `store_session` is the store's connection, owned by the caller and
    // outliving the window. Either dictionary may be null when its load failed.
    MainWindow(Session& store_session, const StartupDictionaries& dictionaries,
               QWidget* parent = nullptr);

    // False when the message-file check failed during construction: its box
    // has been shown and closed, and construction stopped there.
    bool messages_files_valid() const { return messages_files_valid_; }

    // Loads the message files. On success keeps the dictionary in
    // `codes_dictionary` and returns it; on an IncorrectMessageFileException
    // shows its box and returns nothing. Other load failures propagate.
    std::optional<CodesDictionary> check_messages_files();

    // Toolbar row
    QPushButton* btn_monitoring = nullptr;
    QPushButton* btn_start_reading = nullptr;
    QPushButton* btn_download_from_file = nullptr;
    QPushButton* btn_save_to_file = nullptr;
    QPushButton* btn_filter = nullptr;

    QDateTimeEdit* filter_datetime_from = nullptr;
    QDateTimeEdit* filter_datetime_to = nullptr;
    QLineEdit* filter_mzo = nullptr;
    QLineEdit* filter_pvn = nullptr;
    QLineEdit* filter_au = nullptr;
    QLineEdit* filter_channel = nullptr;
    QComboBox* filter_event_code = nullptr;
    QLineEdit* filter_add_param = nullptr;

    QCheckBox* checkbox_datetime = nullptr;
    QCheckBox* checkbox_mzo = nullptr;
    QCheckBox* checkbox_pvn = nullptr;
    QCheckBox* checkbox_au = nullptr;
    QCheckBox* checkbox_channel = nullptr;
    QCheckBox* checkbox_event_code = nullptr;
    QCheckBox* checkbox_add_param = nullptr;

    // Table row
    QTableWidget* table = nullptr;

    // Status-bar row
    QPushButton* btn_select_port = nullptr;
    // Always ": " followed by the chosen port's text or "Не выбран".
    QLabel* label_current_port = nullptr;
    QLabel* label_tx = nullptr;
    QLabel* tx = nullptr;
    QLabel* label_rx = nullptr;
    QLabel* rx = nullptr;
    QLabel* label_trans_packets = nullptr;
    QLabel* label_rec_packets = nullptr;
    QLabel* label_count_of_log_entries = nullptr;
    QLabel* label_session_time = nullptr;
    QLabel* label_monitoring_process_in_progress = nullptr;

    // The one-second timer; idle until the first reading run, monitoring or import.
    QTimer* timer = nullptr;
    CodesDictionary codes_dictionary;

    // State
    bool is_monitoring_running = false;
    bool is_timer_started = false;
    qint64 count_of_log_entries_in_mzo = 0;
    qint64 total_trans_packets_count = 0;
    qint64 total_rec_packets_count = 0;
    qint64 one_reading_rec_packets_count = 0;
    QString rx_color = QStringLiteral("white");
    QString tx_color = QStringLiteral("white");
    QList<MZOReadingResult> mzo_log_reading_results;
    bool is_mzo_reading_canceled = false;
    int count_of_adresses = 0;
    unsigned custom_menu_id = 6;
    qint64 statusbar_time = 0;  // whole seconds
    QTime reading_progress_dialog_time = QTime(0, 0, 0);
    QTime total_reading_progress_time = QTime(0, 0, 0);

    // Connections and dictionaries
    Session& store_session;
    StartupDictionaries startup_dictionaries;  // .table: row colours; .store: workers
    // The window's own connection; opened last, only when the message files are valid.
    std::optional<Session> session;

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    QBoxLayout* build_buttons_group();
    QBoxLayout* build_filter_row();
    void build_table();
    QBoxLayout* build_statusbar_row();
    QString startup_port_label_text();

    bool messages_files_valid_ = true;
};
