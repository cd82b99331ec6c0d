// Export of every stored event to a tab-separated file (or of the shown rows
// to a workbook), and the import of such a file, or of what a spreadsheet
// program saved, in a worker thread while a waiting dialog blocks the window.
#include "ui/main_window.h"

#include "log/logs_configs.h"
#include "store/crud.h"
#include "ui/proposed_files.h"
#include "ui/table/event_table_model.h"
#include "ui/table/table_workbook.h"
#include "workers/file_exchange.h"
#include "workers/workbook_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

#include <exception>
#include <optional>

namespace {

const QString FILE_DIALOG_CAPTION = QStringLiteral("Выбор папки");
// The text export first: the default, as before the workbook.
const QString SAVE_DIALOG_FILTER = QStringLiteral("Текст с разделителями (*.txt);;Книга Excel (*.xlsx)");
const QString OPEN_DIALOG_FILTER =
    QStringLiteral("Журнал (*.txt *.xlsx *.csv);;Текст с разделителями (*.txt);;Книга Excel (*.xlsx);;Все файлы (*)");

const QString FOLDER_NOT_REMEMBERED_WARNING =
    QStringLiteral("Папку файла запомнить не удалось: при следующем экспорте она не будет предложена.");

// The folder of the remembered export while it is there; else the user's
// documents folder (a standard user of current Windows may not create files
// in the root of the system drive).
QString export_folder(const std::optional<QString>& remembered)
{
    if (remembered) {
        const QString folder = QFileInfo(*remembered).absolutePath();
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return documents_folder();
}

}  // namespace

void MainWindow::setup_files()
{
    connect(ui.btn_save_to_file, &QPushButton::clicked, this, &MainWindow::save_to_file);
    connect(ui.btn_download_from_file, &QPushButton::clicked, this, &MainWindow::download_from_file);

    using F = FileImportController;
    connect(&file_import, &F::new_table_row, this, &MainWindow::add_row_in_table);
    connect(&file_import, &F::succeeded, this, &MainWindow::stop_downloading_from_file_after_finish);
    connect(&file_import, &F::failed, this, [this] { downloading_from_file_error(); });
}

void MainWindow::save_to_file()
{
    log_info(QStringLiteral("Старт экспорта журнала в файл."));
    // A new name, never the previous file: a visit's export must not replace
    // the last site's with one "Да".
    const QString start = QDir(export_folder(get_save_file_path(session.value())))
                              .filePath(export_file_name(QDateTime::currentDateTime(), get_units(session.value())));
    const QString filename =
        file_chooser.get_save_file_name(this, FILE_DIALOG_CAPTION, start, SAVE_DIALOG_FILTER);
    if (filename.isEmpty())
        return;

    try {
        // The text: every stored event, whatever the table shows; the
        // workbook: the rows as the table shows them.
        if (is_workbook_name(filename))
            write_table_workbook(filename, *table_model,
                                 startup_dictionaries.table ? *startup_dictionaries.table : CodesDictionary());
        else
            write_data_to_file(filename, session.value());
    } catch (const std::exception& error) {
        const QString text = QStringLiteral("Ошибка при создании файла по адресу %1").arg(filename);
        log_info(text);
        log_error(text + QStringLiteral(". Код ошибки:\n ") + QString::fromUtf8(error.what()));
        QMessageBox::information(this, QStringLiteral("Ошибка"), text);
        return;
    }
    // The path is remembered only once the file is complete and in place.
    // The file is there whatever the store does with it: a store that cannot
    // take the path costs only the next dialog's start.
    bool folder_remembered = true;
    try {
        remember_save_file_path(store_session, filename);
    } catch (const std::exception& error) {
        folder_remembered = false;
        log_error(QStringLiteral("Не удалось запомнить путь экспорта %1. Код ошибки:\n ").arg(filename) +
                  QString::fromUtf8(error.what()));
    }
    const QString text = QStringLiteral("Файл по адресу %1 успешно создан").arg(filename);
    log_info(text);
    QMessageBox::information(this, QStringLiteral("Успешно"),
                             folder_remembered ? text : text + QStringLiteral("\n\n") + FOLDER_NOT_REMEMBERED_WARNING);
}

void MainWindow::download_from_file()
{
    const QString start = get_save_file_path(session.value()).value_or(QString());
    const QString filename =
        file_chooser.get_open_file_name(this, FILE_DIALOG_CAPTION, start, OPEN_DIALOG_FILTER);
    if (filename.isEmpty())
        return;
    // A stopped monitoring worker's last rows must reach the table before the
    // import replaces what it shows, never after. A running one goes on
    // beside the import, its rows held back meanwhile.
    if (!monitoring.is_running() && !wait_for_stopped_monitoring())
        return;

    // An import already under way has its own waiting dialog; a second one
    // would never be closed. The file's rows come through the event loop,
    // so the table is emptied before any of them.
    if (!file_import.start(filename, store_session.path()))
        return;
    // The table shows the file's rows once the import has replaced the store.
    ui.table->setSortingEnabled(false);
    table_model->clear();
    start_timer();

    // The finish or error slot closes the dialog. Nothing may follow the
    // loop: it also ends when the window is destroyed meanwhile (which stops
    // the import).
    downloading_from_file_dialog = std::make_unique<DownloadingMessageDialog>(
        QStringLiteral("Подождите, идет загрузка данных из файла"));
    downloading_from_file_dialog->exec();
}

// The import's end, successful or not: its waiting dialog closes. False once
// the window has been closed: then nothing more is shown, since a box opened
// after the close would keep the program from ending.
bool MainWindow::end_downloading_from_file()
{
    downloading_from_file_dialog->close();
    return !is_window_closed;
}

void MainWindow::stop_downloading_from_file_after_finish(const QString& filename)
{
    if (!end_downloading_from_file())
        return;
    events_origin = EventsOrigin();
    events_origin.kind = EventsOrigin::FILE;
    events_origin.file_name = filename;
    QMessageBox::information(this, QStringLiteral("Успешно"),
                             QStringLiteral("Данные из файла %1 успешно загружены").arg(filename));
    set_loaded_events_count();
    ui.table->setSortingEnabled(true);
    update_event_code_filter();
}

void MainWindow::downloading_from_file_error(bool)
{
    if (!end_downloading_from_file())
        return;
    QMessageBox::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Ошибка чтения данных из файла"));
    // The failed import left the store as it was: show it again, sorted.
    cancel_filtering();
}
