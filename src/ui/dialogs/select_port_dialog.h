#pragma once
// The port choice: the system's ports in a list refreshed while the dialog is
// open, and the box that remembers the choice between runs.
#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTimer;
class Session;

inline constexpr int PORTS_REFRESH_PERIOD_MS = 3000;

class SelectPortDialog : public QDialog {
    Q_OBJECT
public:
    // Reads the port list and the remembered settings from `session` (the
    // store's connection, which must outlive the dialog) and starts the
    // refresh timer. No Qt parent: a window of its own.
    explicit SelectPortDialog(Session& session, int refresh_period_ms = PORTS_REFRESH_PERIOD_MS);

    // The port texts last put into the list: "Не выбран", then the ports.
    QStringList ports_list;
    QComboBox* combobox_ports = nullptr;
    QCheckBox* checkbox_remember_port = nullptr;
    QPushButton* btn_ok = nullptr;
    // "Не выбран" unless the dialog was closed with "Ок".
    QString selected_port;
    QTimer* timer = nullptr;

public slots:
    // Rebuilds the list when the system's ports changed in any way; the list
    // then shows "Не выбран". An unchanged list keeps the user's selection.
    void update_ports();
    // Stores the remember flag and, while it is ticked, the chosen port (else
    // forgets the remembered port); hands over the choice and closes.
    void ok_click();

private:
    Session& session_;
};
