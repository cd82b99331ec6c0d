#pragma once
// The main window's widgets, grouped as a Designer form groups them. Every
// widget's objectName is its field name, so that it can also be found with
// findChild.
class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QStackedWidget;
class QTableView;
class SummaryView;

struct MainWindowUi {
    // Toolbar row: the button group at the right end
    QPushButton* btn_monitoring = nullptr;
    QPushButton* btn_start_reading = nullptr;
    QPushButton* btn_download_from_file = nullptr;
    QPushButton* btn_save_to_file = nullptr;

    // Toolbar row: the filter row, each input with its enable checkbox
    QDateTimeEdit* filter_datetime_from = nullptr;
    QDateTimeEdit* filter_datetime_to = nullptr;
    QCheckBox* checkbox_datetime = nullptr;
    QLineEdit* filter_mzo = nullptr;
    QCheckBox* checkbox_mzo = nullptr;
    QLineEdit* filter_pvn = nullptr;
    QCheckBox* checkbox_pvn = nullptr;
    QLineEdit* filter_au = nullptr;
    QCheckBox* checkbox_au = nullptr;
    QLineEdit* filter_channel = nullptr;
    QCheckBox* checkbox_channel = nullptr;
    QComboBox* filter_event_code = nullptr;
    QCheckBox* checkbox_event_code = nullptr;
    QLineEdit* filter_add_param = nullptr;
    QCheckBox* checkbox_add_param = nullptr;
    QPushButton* btn_filter = nullptr;

    // Table row: the table, or in its place the summary ("Сводка" checked)
    QStackedWidget* views = nullptr;
    QTableView* table = nullptr;
    SummaryView* summary_view = nullptr;

    // Status-bar row, left to right on screen
    QPushButton* btn_select_port = nullptr;
    QLabel* label_current_port = nullptr;  // ": " and the chosen port's text or "Не выбран"
    QLabel* label_tx = nullptr;
    QLabel* tx = nullptr;  // Tx lamp
    QLabel* label_rx = nullptr;
    QLabel* rx = nullptr;  // Rx lamp
    QLabel* label_trans_packets = nullptr;
    QLabel* label_rec_packets = nullptr;
    QLabel* label_count_of_log_entries = nullptr;
    QLabel* label_session_time = nullptr;
    QLabel* label_monitoring_process_in_progress = nullptr;
    // At the row's right end: the summary in the table's place, and the report
    QPushButton* btn_summary = nullptr;
    QPushButton* btn_report = nullptr;
    QPushButton* btn_archive = nullptr;

    // Builds the three rows (toolbar, table over `table_model`, status bar)
    // into a new central widget of `window`, with their texts, sizes and
    // initial states. Makes no signal connections; the port label stays empty.
    void setup_ui(QMainWindow* window, QAbstractItemModel* table_model);
};
