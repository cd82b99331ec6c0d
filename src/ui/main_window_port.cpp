// The port choice: the port label is the window's only record of the chosen port.
#include "ui/main_window.h"

#include "log/logs_configs.h"
#include "ui/dialogs/select_port_dialog.h"

#include <QLabel>
#include <QPushButton>

void MainWindow::setup_port()
{
    connect(ui.btn_select_port, &QPushButton::clicked, this, &MainWindow::select_port);
}

// A fresh dialog each time, so the list, the selection and the remember flag
// are read anew. A dialog closed without "Ок" hands over "Не выбран".
void MainWindow::select_port()
{
    SelectPortDialog dialog(store_session);
    dialog.exec();
    const QString selected_port = dialog.selected_port;
    ui.label_current_port->setText(QStringLiteral(": ") + selected_port);
    log_info(QStringLiteral("Подключение к порту ") + selected_port);
}
