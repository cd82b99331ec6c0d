#pragma once
// Export of every stored event to a tab-separated file (or of the shown rows
// to a workbook), and the import of such a file, or of what a spreadsheet
// program saved, as a job while a waiting notice blocks the window.
#include "core/events_codes.h"

#include <QObject>
#include <QString>

#include <memory>

class EventTableModel;
class JobCenter;
class QWidget;
class TableContents;
class WaitingDialogs;
struct FileChooser;
struct MainWindowUi;

class FileScreens : public QObject {
    Q_OBJECT
public:
    // Everything named outlives the screens; boxes are owned by `window`.
    // `colours`: the table's row colours (null: none).
    FileScreens(const MainWindowUi& ui, EventTableModel& model, std::shared_ptr<const CodesDictionary> colours,
                JobCenter& jobs, TableContents& contents, WaitingDialogs& waiting, const FileChooser& file_chooser,
                QWidget* window);

    void save_to_file();
    void download_from_file();
    // «Архив»: the window «Архив чтений»; an entry opened there is imported
    // as a file is.
    void show_archive();
    // The import of `filename` under way: the table emptied, the notice shown.
    void follow_import();
    // The import's end: succeeded, failed.
    void show_import_success(const QString& filename);
    void show_import_failure();

private:
    // Ends the import's notice; false once the program is leaving: then
    // nothing more is shown, since a box opened after the close would keep
    // the program from ending.
    bool end_import_wait();

    const MainWindowUi& ui;
    EventTableModel& model;
    const std::shared_ptr<const CodesDictionary> colours;
    JobCenter& jobs;
    TableContents& contents;
    WaitingDialogs& waiting;
    const FileChooser& file_chooser;
    QWidget* window;
};
