// Export of every stored event to a tab-separated file, and the import of
// such a file in a worker thread while a waiting dialog blocks the window.
#include "ui/main_window.h"

#include "logs_configs.h"
#include "store/crud.h"
#include "ui/store_writes.h"
#include "ui/table/event_table_model.h"
#include "workers/file_exchange.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

#include <exception>

namespace {

const QString FILE_DIALOG_CAPTION = QStringLiteral("Выбор папки");
const QString FILE_DIALOG_FILTER = QStringLiteral("Text files (*.txt)");
// With no remembered path the save dialog proposes this name in the root
// folder of the current drive.
const QString DEFAULT_EXPORT_PATH = QStringLiteral("/Журнал МЗО-И");

}  // namespace

void MainWindow::setup_files()
{
    connect(ui.btn_save_to_file, &QPushButton::clicked, this, &MainWindow::save_to_file);
    connect(ui.btn_download_from_file, &QPushButton::clicked, this, &MainWindow::download_from_file);

    using F = FileImportController;
    connect(&file_import, &F::new_table_row, this, &MainWindow::add_row_in_table);
    connect(&file_import, &F::finished, this, &MainWindow::stop_downloading_from_file_after_finish);
    connect(&file_import, &F::failed, this, [this] { downloading_from_file_error(); });
}

void MainWindow::save_to_file()
{
    log_info(QStringLiteral("Старт экспорта журнала в файл."));
    const QString start = get_save_file_path(session.value()).value_or(DEFAULT_EXPORT_PATH);
    const QString filename =
        file_chooser.get_save_file_name(this, FILE_DIALOG_CAPTION, start, FILE_DIALOG_FILTER);
    if (filename.isEmpty())
        return;

    try {
        // Every stored event, whatever the table shows.
        write_data_to_file(filename, session.value());
    } catch (const std::exception& error) {
        const QString text = QStringLiteral("Ошибка при создании файла по адресу %1").arg(filename);
        log_info(text);
        log_error(text + QStringLiteral(". Код ошибки:\n ") + QString::fromUtf8(error.what()));
        QMessageBox::information(this, QStringLiteral("Ошибка"), text);
        return;
    }
    // The path is remembered only once the file is complete and in place. A
    // store that cannot take it says so; the file is there all the same.
    write_store(this, store_session.path(), [&] { remember_save_file_path(store_session, filename); });
    const QString text = QStringLiteral("Файл по адресу %1 успешно создан").arg(filename);
    log_info(text);
    QMessageBox::information(this, QStringLiteral("Успешно"), text);
}

void MainWindow::download_from_file()
{
    const QString start = get_save_file_path(session.value()).value_or(QString());
    const QString filename =
        file_chooser.get_open_file_name(this, FILE_DIALOG_CAPTION, start, FILE_DIALOG_FILTER);
    if (filename.isEmpty())
        return;

    // The table shows the file's rows once the import has replaced the store.
    ui.table->setSortingEnabled(false);
    table_model->clear();
    file_import.download_from_file(filename, store_session.path());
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
