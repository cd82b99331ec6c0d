#include "ui/main_window.h"

#include "store/crud.h"
#include "core/exceptions.h"
#include "ui/system_menu.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

MainWindow::MainWindow(Session& store_session_param, const StartupDictionaries& dictionaries,
                       QWidget* parent)
    : QMainWindow(parent), store_session(store_session_param), startup_dictionaries(dictionaries)
{
    setGeometry(50, 50, 1500, 800);
    setWindowTitle(QStringLiteral("Журнал МЗО-И"));
    // Set only when the picture loads: an icon made from a missing file would
    // still count as an icon. Without it the window simply has none.
    const QPixmap logo(QStringLiteral("logo/varden-logo.png"));
    if (!logo.isNull())
        setWindowIcon(QIcon(logo));
    auto central = new QWidget(this);
    auto window_layout = new QVBoxLayout(central);
    setCentralWidget(central);

    append_about_entry_to_system_menu(*this, custom_menu_id);

    QBoxLayout* buttons_group = build_buttons_group();
    QBoxLayout* filter_row = build_filter_row();
    auto toolbar_row = new QHBoxLayout;
    toolbar_row->addLayout(filter_row);
    toolbar_row->addLayout(buttons_group);
    window_layout->addLayout(toolbar_row);

    build_table();
    window_layout->addWidget(table);

    window_layout->addLayout(build_statusbar_row());

    // The state fields hold their initial values from their declarations.

    timer = new QTimer(this);
    timer->setInterval(1000);
    // The timer's receivers (running-time clock, unit and run times) are
    // connected here, in that order, as they are added.

    clear_events_db(store_session);

    if (!check_messages_files()) {
        messages_files_valid_ = false;
        return;
    }

    session.emplace(get_session(store_session.path()));

    filter_mzo->setFocus();
}

std::optional<CodesDictionary> MainWindow::check_messages_files()
{
    try {
        codes_dictionary = get_codes_dictionary();
        return codes_dictionary;
    } catch (const IncorrectMessageFileException& error) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Ошибка"),
                        error.message + QStringLiteral(". ") + QStringLiteral("\n")
                            + QStringLiteral(" Устраните ошибку и перезапустите программу."));
        box.exec();
        return std::nullopt;
    }
}

bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    return QMainWindow::nativeEvent(eventType, message, result);
}
