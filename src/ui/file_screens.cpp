#include "ui/file_screens.h"

#include "ui/dialogs/archive_dialog.h"

#include "app/job_center.h"
#include "log/logs_configs.h"
#include "store/crud.h"
#include "ui/file_chooser.h"
#include "ui/main_window_ui.h"
#include "ui/proposed_files.h"
#include "ui/table/table_workbook.h"
#include "ui/table_contents.h"
#include "ui/waiting_dialogs.h"
#include "workers/failure_text.h"
#include "workers/file_exchange.h"
#include "workers/workbook_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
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

FileScreens::FileScreens(const MainWindowUi& ui_param, EventTableModel& model_param,
                         std::shared_ptr<const CodesDictionary> colours_param, JobCenter& jobs_param,
                         TableContents& contents_param, WaitingDialogs& waiting_param,
                         const FileChooser& file_chooser_param, QWidget* window_param)
    : QObject(window_param),
      ui(ui_param),
      model(model_param),
      colours(std::move(colours_param)),
      jobs(jobs_param),
      contents(contents_param),
      waiting(waiting_param),
      file_chooser(file_chooser_param),
      window(window_param)
{
}

void FileScreens::save_to_file()
{
    log_info(QStringLiteral("Старт экспорта журнала в файл."));
    // A new name, never the previous file: a visit's export must not replace
    // the last site's with one "Да".
    Session& listing = jobs.listing();
    const QString start = QDir(export_folder(get_save_file_path(listing)))
                              .filePath(export_file_name(QDateTime::currentDateTime(), get_units(listing)));
    const QString filename = file_chooser.get_save_file_name(window, FILE_DIALOG_CAPTION, start, SAVE_DIALOG_FILTER);
    if (filename.isEmpty())
        return;

    try {
        // The text: every stored event, whatever the table shows; the
        // workbook: the rows as the table shows them.
        if (is_workbook_name(filename))
            write_table_workbook(filename, model, colours ? *colours : CodesDictionary());
        else
            write_data_to_file(filename, listing);
    } catch (const std::exception&) {
        const QString text = QStringLiteral("Ошибка при создании файла по адресу %1").arg(filename);
        log_info(text);
        log_error(text + QStringLiteral(". Код ошибки:\n ") +
                  failure_text(std::current_exception(), FailureAudience::log));
        QMessageBox::information(window, QStringLiteral("Ошибка"), text);
        return;
    }
    // The path is remembered only once the file is complete and in place.
    // The file is there whatever the store does with it: a store that cannot
    // take the path costs only the next dialog's start.
    bool folder_remembered = true;
    try {
        remember_save_file_path(jobs.store(), filename);
    } catch (const std::exception&) {
        folder_remembered = false;
        log_error(QStringLiteral("Не удалось запомнить путь экспорта %1. Код ошибки:\n ").arg(filename) +
                  failure_text(std::current_exception(), FailureAudience::log));
    }
    const QString text = QStringLiteral("Файл по адресу %1 успешно создан").arg(filename);
    log_info(text);
    QMessageBox::information(window, QStringLiteral("Успешно"),
                             folder_remembered ? text : text + QStringLiteral("\n\n") + FOLDER_NOT_REMEMBERED_WARNING);
}

void FileScreens::download_from_file()
{
    const QString start = get_save_file_path(jobs.listing()).value_or(QString());
    const QString filename = file_chooser.get_open_file_name(window, FILE_DIALOG_CAPTION, start, OPEN_DIALOG_FILTER);
    if (filename.isEmpty())
        return;
    // An import already under way has its own waiting notice; a second one
    // would never be closed. The file's rows come through the event loop,
    // so the table is emptied before any of them.
    if (!jobs.start_import(filename).started)
        return;
    follow_import();
}

void FileScreens::follow_import()
{
    // The table shows the file's rows once the import has replaced the store.
    ui.table->setSortingEnabled(false);
    contents.clear();
    // The end's receivers close the notice.
    waiting.run_import_wait();
}

void FileScreens::show_archive()
{
    ArchiveDialog dialog(window);
    connect(&dialog, &ArchiveDialog::open_requested, this, [this](const ArchiveEntry& entry) {
        if (jobs.open_archive_entry(entry).started)
            follow_import();
    });
    dialog.exec();
}

bool FileScreens::end_import_wait()
{
    waiting.end_import_wait();
    return !jobs.has_left();
}

void FileScreens::show_import_success(const QString& filename)
{
    if (!end_import_wait())
        return;
    QMessageBox::information(window, QStringLiteral("Успешно"),
                             QStringLiteral("Данные из файла %1 успешно загружены").arg(filename));
    contents.show_stored_count();
    ui.table->setSortingEnabled(true);
    contents.update_event_codes();
}

void FileScreens::show_import_failure()
{
    if (!end_import_wait())
        return;
    QMessageBox::warning(window, QStringLiteral("Ошибка"), QStringLiteral("Ошибка чтения данных из файла"));
    // The failed import left the store as it was: show it again, sorted.
    contents.show_all();
}
