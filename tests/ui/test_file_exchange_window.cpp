// Export and import through the main window: the file dialogs (answered by a
// stand-in chooser), the boxes, the table, the count label, the code list and
// the log, against a real sqlite.db and real files. The file cases themselves
// are tested on the worker (tests/workers/test_file_exchange.cpp).
#include "app/reading_archive.h"
#include "core/export_format.h"
#include "log/logs_configs.h"
#include "store/crud.h"
#include "support/linked_unit.h"
#include "support/events.h"
#include "support/export_lines.h"
#include "support/file_contents.h"
#include "support/modal_helpers.h"
#include "support/table_rows.h"
#include "support/environment_variable.h"
#include "support/file_system_faults.h"
#include "support/stream_capture.h"
#include "ui/dialogs/archive_dialog.h"
#include "ui/dialogs/downloading_message_dialog.h"
#include "ui/filter_codes.h"
#include "ui/proposed_files.h"
#include "ui/table/event_table_model.h"
#include "window_fixture.h"
#include "workers/file_exchange.h"
#include "workers/workbook_reader.h"

#include <sqlite3.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTableWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextCodec>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <set>

#ifdef Q_OS_UNIX
#include "device/ports.h"
#include "simulator.h"
#include "unit_log.h"
#include "workers/monitoring_worker.h"

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The import's file as a named pipe at `path`, opened for reading and
// writing: opening neither waits for the import nor makes it wait, and the
// import lasts until the test has written the end. -1 when it cannot be made.
int import_pipe(const QString& path)
{
    if (mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        return -1;
    return ::open(QFile::encodeName(path).constData(), O_RDWR);
}

void write_all(int pipe, const QByteArray& bytes)
{
    EXPECT_EQ(::write(pipe, bytes.constData(), size_t(bytes.size())), bytes.size());
}

const QString CAPTION = QStringLiteral("Выбор папки");
const QString SAVE_FILTER = QStringLiteral("Текст с разделителями (*.txt);;Книга Excel (*.xlsx)");
const QString OPEN_FILTER =
    QStringLiteral("Журнал (*.txt *.xlsx *.csv);;Текст с разделителями (*.txt);;Книга Excel (*.xlsx);;Все файлы (*)");
const QByteArray CRLF = "\r\n";
const QString IMPORT_WARNING = QStringLiteral("[WARNING] - Ошибка чтения данных из файла. Код ошибки: \n ");

QStringList items_of(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

struct Ask {
    QString caption;
    QString start;
    QString filter;
};

// What the window showed while an action ran.
struct Seen {
    QStringList waiting;  // each waiting dialog, "title: text"
    QString box_title;
    QString box_text;
    QMessageBox::Icon box_icon = QMessageBox::NoIcon;
};

// Notes every waiting dialog as it is shown (however briefly).
class WaitingDialogWatch : public QObject {
public:
    explicit WaitingDialogWatch(QStringList& noted) : noted_(noted) { qApp->installEventFilter(this); }
    ~WaitingDialogWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto waiting = qobject_cast<DownloadingMessageDialog*>(watched))
                noted_ << waiting->windowTitle() + QStringLiteral(": ") + waiting->label_progress->text();
        return false;
    }

private:
    QStringList& noted_;
};

// Closes the next message box, passing over the waiting dialog before it.
// Gives up (closing whatever is open) after 60 s.
void answer_box(std::shared_ptr<Seen> seen, std::shared_ptr<QElapsedTimer> clock = nullptr)
{
    if (!clock) {
        clock = std::make_shared<QElapsedTimer>();
        clock->start();
    }
    when_modal_appears([seen, clock](QWidget* modal) {
        if (auto box = qobject_cast<QMessageBox*>(modal)) {
            seen->box_title = box->windowTitle();
            seen->box_text = box->text();
            seen->box_icon = box->icon();
            box->close();
            return;
        }
        if (clock->elapsed() > 60000) {
            ADD_FAILURE() << "no message box appeared";
            modal->close();
            return;
        }
        answer_box(seen, clock);
    });
}

#ifdef Q_OS_UNIX
// Waits until another connection holds the store's write lock (an import's
// transaction); false after `timeout_ms`. Usable from any thread.
bool poll_store_held(int timeout_ms)
{
    using namespace std::chrono_literals;
    Session probe = get_session();
    probe.set_busy_timeout(0ms);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeout_ms) {
        if (sqlite3_exec(probe.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY)
            return true;
        sqlite3_exec(probe.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        std::this_thread::sleep_for(10ms);
    }
    return false;
}
#endif

class FilesWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        config_logs(workdir.file(QStringLiteral("logs")));
    }

    // The window, shown, with the stand-in file dialogs.
    MainWindow& files_window()
    {
        MainWindow& w = show_window();
        FileChooser chooser;
        chooser.get_save_file_name = [this](QWidget*, const QString& caption, const QString& start,
                                            const QString& filter) {
            save_asks.append({caption, start, filter});
            return answer;
        };
        chooser.get_open_file_name = [this](QWidget*, const QString& caption, const QString& start,
                                            const QString& filter) {
            open_asks.append({caption, start, filter});
            return answer;
        };
        w.set_file_chooser(chooser);
        return w;
    }

    // Three events of codes 2 and 101, shown in the window's table.
    void store_earlier_events()
    {
        clear_events_db(*store);
        insert_events(*store, {make_event(901, "2022.01.01 00:00:00", 2, 1, 0, 0, "Норма"),
                               make_event(902, "2022.01.01 00:00:01", 101, 1, 0, 0, "Норма МЗО"),
                               make_event(903, "2022.01.01 00:00:02", 2, 3, 0, 0, "Норма")});
        if (window) {
            window->cancel_filtering();
            window->update_event_code_filter();
        }
    }

    const MainWindowUi& ui() const { return window->widgets(); }

    // The numbers of the rows shown, top to bottom.
    QList<qint64> shown_numbers() const { return first_column_numbers(*ui().table->model()); }

    QString log_text() const { return QString::fromUtf8(read_bytes(workdir.file(QStringLiteral("logs/mzo.log")))); }

    // Clicks `button` and returns what the window showed meanwhile.
    Seen click_answering_box(QPushButton* button)
    {
        const auto seen = std::make_shared<Seen>();
        WaitingDialogWatch watch(seen->waiting);
        answer_box(seen);
        button->click();
        return *seen;
    }

    // Three events stored and exported to "Журнал.txt", which the store
    // remembers; returns that file's path.
    QString export_earlier_events()
    {
        files_window();
        store_earlier_events();
        ui().btn_save_to_file->setEnabled(true);
        answer = workdir.file(QStringLiteral("Журнал.txt"));
        EXPECT_EQ(click_answering_box(ui().btn_save_to_file).box_title, QStringLiteral("Успешно"));
        return answer;
    }

    // Whether the save dialog started in `folder` with a new name: one made
    // of the stored units and a minute of this test, never an earlier file's.
    ::testing::AssertionResult proposed_in(const Ask& ask, const QString& folder)
    {
        const QFileInfo start(ask.start);
        if (start.absolutePath() != folder)
            return ::testing::AssertionFailure() << ask.start.toStdString() << " is not in " << folder.toStdString();
        const QList<qint64> units = get_units(*store);
        const QDateTime now = QDateTime::currentDateTime();
        for (QDateTime minute = test_start; minute <= now.addSecs(60); minute = minute.addSecs(60)) {
            if (start.fileName() == export_file_name(minute, units))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << start.fileName().toStdString() << " is no dated name of the units";
    }

    const QDateTime test_start = QDateTime::currentDateTime();
    QString answer;  // what the stand-in file dialogs return
    QList<Ask> save_asks;
    QList<Ask> open_asks;
};

TEST_F(FilesWindowTest, ExportWritesEveryStoredEventWhateverTheTableShows)
{
    // The user's documents folder is found under the home folder.
    const EnvironmentVariable home("HOME", workdir.path().toLocal8Bit());
    const EnvironmentVariable config_home("XDG_CONFIG_HOME", workdir.file(QStringLiteral(".config")).toLocal8Bit());
    MainWindow& w = files_window();
    // Nothing remembered: the import's dialog keeps its own start.
    ui().btn_download_from_file->click();
    ASSERT_EQ(open_asks.size(), 1);
    EXPECT_EQ(open_asks[0].start, QString());
    store_earlier_events();
    ui().checkbox_mzo->setChecked(true);
    ui().filter_mzo->setText(QStringLiteral("3"));
    w.filter();
    ASSERT_EQ(shown_numbers(), (QList<qint64>{903}));
    ui().btn_save_to_file->setEnabled(true);  // as a reading run leaves it

    answer = workdir.file(QStringLiteral("Журнал.txt"));
    const Seen seen = click_answering_box(ui().btn_save_to_file);
    EXPECT_EQ(seen.box_title, QStringLiteral("Успешно"));
    EXPECT_EQ(seen.box_text, QStringLiteral("Файл по адресу %1 успешно создан").arg(answer));
    EXPECT_EQ(seen.box_icon, QMessageBox::Information);
    ASSERT_EQ(save_asks.size(), 1);
    EXPECT_EQ(save_asks[0].caption, CAPTION);
    EXPECT_TRUE(proposed_in(save_asks[0], workdir.file(QStringLiteral("Documents"))))
        << "the user's documents folder, not the root of the drive";
    EXPECT_TRUE(save_asks[0].start.endsWith(QStringLiteral(" МЗО 1, 3.txt"))) << save_asks[0].start.toStdString();
    EXPECT_EQ(save_asks[0].filter, SAVE_FILTER);

    const QString reference = workdir.file(QStringLiteral("reference.txt"));
    write_data_to_file(reference, *store);
    EXPECT_EQ(read_bytes(answer), read_bytes(reference));
    EXPECT_EQ(read_bytes(answer).count('\n'), 4) << "the header and all three events";
    EXPECT_EQ(get_save_file_path(*store), answer);
    EXPECT_EQ(shown_numbers(), (QList<qint64>{903})) << "the table is left as it was";
    EXPECT_EQ(ui().label_count_of_log_entries->text(), QStringLiteral("Количество записей: 1 из 3"));
    EXPECT_TRUE(log_text().contains(QStringLiteral("[INFO] - Старт экспорта журнала в файл.")));
    EXPECT_TRUE(log_text().contains(QStringLiteral("[INFO] - Файл по адресу %1 успешно создан").arg(answer)));

    // A cancelled dialog changes nothing; the dialog started in the
    // remembered path's folder, with a new name: never the previous file,
    // which one "Да" would replace.
    const QString remembered = answer;
    answer.clear();
    ui().btn_save_to_file->click();
    ASSERT_EQ(save_asks.size(), 2);
    EXPECT_TRUE(proposed_in(save_asks[1], workdir.path()));
    EXPECT_NE(save_asks[1].start, remembered);
    EXPECT_EQ(log_text().count(QStringLiteral("Старт экспорта журнала в файл.")), 2);
    EXPECT_EQ(log_text().count(QStringLiteral("Файл по адресу")), 1);
    EXPECT_EQ(get_save_file_path(*store), remembered);

    // A remembered folder that is gone (a removed stick): the documents folder.
    remember_save_file_path(*store, workdir.file(QStringLiteral("флешка/Журнал.txt")));
    ui().btn_save_to_file->click();
    ASSERT_EQ(save_asks.size(), 3);
    EXPECT_TRUE(proposed_in(save_asks[2], workdir.file(QStringLiteral("Documents"))));
    remember_save_file_path(*store, remembered);

    // With no stored events (the button enabled by an earlier run): the header only.
    clear_events_db(*store);
    answer = workdir.file(QStringLiteral("пустой.txt"));
    EXPECT_EQ(click_answering_box(ui().btn_save_to_file).box_title, QStringLiteral("Успешно"));
    EXPECT_EQ(read_bytes(answer), EXPORT_HEADER.toUtf8() + CRLF);
    EXPECT_EQ(get_save_file_path(*store), answer);
}

TEST_F(FilesWindowTest, FailedExportShowsTheErrorAndKeepsTheRememberedPathAndTheEarlierFile)
{
    const QString earlier = export_earlier_events();
    const QByteArray earlier_bytes = read_bytes(earlier);
    const QString folder = workdir.file(QStringLiteral("папка.txt"));
    ASSERT_TRUE(QDir().mkdir(folder));

    struct Case {
        const char* name;
        QString target;
        bool unreadable_event;  // the listing fails after part of the file is written
        QString reason;         // in the ERROR record
    };
    std::vector<Case> cases = {
        {"folder does not exist", workdir.file(QStringLiteral("нет папки/Журнал.txt")), false, {}},
        {"name of a folder", folder, false, {}},
        {"workbook: folder does not exist", workdir.file(QStringLiteral("нет папки/Журнал.xlsx")), false, {}},
    };
    // A disk with room for the temporary file's name but not for its lines.
    SmallFileSystem disk(workdir.file(QStringLiteral("диск")), 64 * 1024);
    if (disk.available() && disk.fill()) {
        cases.push_back({"full disk", workdir.file(QStringLiteral("диск/Журнал.txt")), false,
                         QStringLiteral("No space left on device")});
        cases.push_back({"workbook: full disk", workdir.file(QStringLiteral("диск/Журнал.xlsx")), false,
                         QStringLiteral("не удаётся записать файл")});
    } else
        std::cout << "[ skipped  ] full disk: " << disk.why_not.toStdString() << "\n";
    cases.push_back({"listing fails over the earlier file", earlier, true, QStringLiteral("unreadable date_time")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.unreadable_event) {
            char* error = nullptr;
            ASSERT_EQ(sqlite3_exec(store->handle(), "UPDATE event SET date_time = 'вчера' WHERE id = 2", nullptr,
                                   nullptr, &error),
                      SQLITE_OK);
        }
        answer = c.target;
        const Seen seen = click_answering_box(ui().btn_save_to_file);
        const QString text = QStringLiteral("Ошибка при создании файла по адресу %1").arg(c.target);
        EXPECT_EQ(seen.box_title, QStringLiteral("Ошибка"));
        EXPECT_EQ(seen.box_text, text);
        EXPECT_EQ(seen.box_icon, QMessageBox::Information);
        EXPECT_TRUE(log_text().contains(QStringLiteral("[INFO] - ") + text));
        // The cause goes to the log as well.
        const QString error_record = QStringLiteral("[ERROR] - ") + text + QStringLiteral(". Код ошибки:\n ");
        const int at = log_text().lastIndexOf(error_record);
        ASSERT_GE(at, 0) << log_text().toStdString();
        EXPECT_TRUE(log_text().mid(at).section(QLatin1Char('"'), 0, 0).contains(c.reason)) << log_text().mid(at).toStdString();
        if (c.target != earlier && c.target != folder) {
            EXPECT_FALSE(QFileInfo::exists(c.target)) << "no partial file in place";
        }
        EXPECT_TRUE(proposed_in(save_asks.last(), QFileInfo(earlier).absolutePath()));
        EXPECT_EQ(get_save_file_path(*store), earlier);
        EXPECT_EQ(read_bytes(earlier), earlier_bytes);
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(workdir.file(QStringLiteral("нет папки"))));
}

// A name ending ".xlsx" (any case, whichever type the dialog showed)
// writes a workbook of the rows the table shows, in the order shown.
TEST_F(FilesWindowTest, AWorkbookHoldsTheShownRowsInTheirOrder)
{
    files_window();
    store_earlier_events();
    ui().btn_save_to_file->setEnabled(true);
    ui().table->sortByColumn(EventTableModel::NUMBER, Qt::DescendingOrder);
    ASSERT_EQ(shown_numbers(), (QList<qint64>{903, 902, 901}));

    answer = workdir.file(QStringLiteral("Журнал.XLSX"));
    const Seen seen = click_answering_box(ui().btn_save_to_file);
    EXPECT_EQ(seen.box_text, QStringLiteral("Файл по адресу %1 успешно создан").arg(answer));
    EXPECT_EQ(get_save_file_path(*store), answer);
    QList<qint64> numbers;
    WorkbookReader reader(answer);
    SheetRow row;
    while (reader.next(row)) {
        if (!reader.first_of_sheet())
            numbers << qint64(row.at(0).number);
    }
    EXPECT_EQ(numbers, (QList<qint64>{903, 902, 901}));
}

// The file is written, but the store does not take its folder: the export
// is reported as a success with a plain warning, the store's reason goes to
// the log, and the program goes on; the next export remembers as usual.
TEST_F(FilesWindowTest, AnExportWhoseFolderCannotBeRememberedIsASuccessWithAWarning)
{
    const QString earlier = export_earlier_events();

    const struct {
        const char* name;
        const char* fault;  // SQL that makes the store fail the write
        const char* undo;
        QString reason;     // SQLite's text, in the ERROR record
    } cases[] = {
        {"the store fails the write",
         "CREATE TRIGGER fail_save_path BEFORE INSERT ON save_file_path BEGIN SELECT RAISE(FAIL, 'сбой записи'); END",
         "DROP TRIGGER fail_save_path", QStringLiteral("сбой записи")},
        {"another program holds the store", "BEGIN IMMEDIATE", "ROLLBACK", QStringLiteral("database is locked")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session other = get_session();
        ASSERT_EQ(sqlite3_exec(other.handle(), c.fault, nullptr, nullptr, nullptr), SQLITE_OK);
        answer = workdir.file(QStringLiteral("новый %1.txt").arg(c.name));
        const Seen seen = click_answering_box(ui().btn_save_to_file);

        const QString text = QStringLiteral("Файл по адресу %1 успешно создан").arg(answer);
        EXPECT_EQ(seen.box_title, QStringLiteral("Успешно"));
        EXPECT_EQ(seen.box_text, text + QStringLiteral("\n\nПапку файла запомнить не удалось: при следующем "
                                                       "экспорте она не будет предложена."));
        EXPECT_EQ(seen.box_icon, QMessageBox::Information);
        EXPECT_TRUE(QFileInfo::exists(answer)) << "the file is there";
        EXPECT_TRUE(log_text().contains(QStringLiteral("[INFO] - ") + text));
        const QString error_record =
            QStringLiteral("[ERROR] - Не удалось запомнить путь экспорта %1. Код ошибки:\n ").arg(answer);
        const int at = log_text().lastIndexOf(error_record);
        ASSERT_GE(at, 0) << log_text().toStdString();
        EXPECT_TRUE(log_text().mid(at).section(QLatin1Char('"'), 0, 0).contains(c.reason))
            << log_text().mid(at).toStdString();
        ASSERT_EQ(sqlite3_exec(other.handle(), c.undo, nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(get_save_file_path(*store), earlier) << "the earlier folder is still offered";
        EXPECT_TRUE(proposed_in(save_asks.last(), QFileInfo(earlier).absolutePath()));
    }

    // Once the store takes writes again, the next export is remembered.
    answer = workdir.file(QStringLiteral("после.txt"));
    const Seen seen = click_answering_box(ui().btn_save_to_file);
    EXPECT_EQ(seen.box_text, QStringLiteral("Файл по адресу %1 успешно создан").arg(answer));
    EXPECT_EQ(get_save_file_path(*store), answer);
}

TEST_F(FilesWindowTest, ImportReplacesTheStoredEventsAndShowsThem)
{
    MainWindow& w = files_window();
    store_earlier_events();
    const QString remembered = workdir.file(QStringLiteral("экспорт.txt"));
    remember_save_file_path(*store, remembered);
    const QString path = workdir.file(QStringLiteral("импорт.txt"));
    workdir.write_file(QStringLiteral("импорт.txt"),
                       export_file({export_line(3, "1", "3"), export_line(1, "1", "148"), export_line(5, "1", "3"),
                                    export_line(2, "1", "106"), export_line(4, "1", "148")}));

    // A cancelled dialog changes nothing.
    ui().btn_download_from_file->click();
    EXPECT_EQ(numbers_of(get_all_events(*store)), (QList<qint64>{901, 902, 903}));
    EXPECT_EQ(shown_numbers(), (QList<qint64>{903, 902, 901}));
    EXPECT_FALSE(log_text().contains(QStringLiteral("Старт загрузки журнала из файла")));
    EXPECT_FALSE(w.jobs().clock_started());

    answer = path;
    const Seen seen = click_answering_box(ui().btn_download_from_file);
    ASSERT_EQ(open_asks.size(), 2);
    EXPECT_EQ(open_asks[0].caption, CAPTION);
    EXPECT_EQ(open_asks[0].start, remembered);
    EXPECT_EQ(open_asks[0].filter, OPEN_FILTER);
    EXPECT_EQ(seen.waiting, QStringList{QStringLiteral("Загрузка: Подождите, идет загрузка данных из файла")});
    EXPECT_EQ(seen.box_title, QStringLiteral("Успешно"));
    EXPECT_EQ(seen.box_text, QStringLiteral("Данные из файла %1 успешно загружены").arg(path));
    EXPECT_EQ(seen.box_icon, QMessageBox::Information);

    const QList<Event> stored = get_all_events(*store);
    EXPECT_EQ(numbers_of(stored), (QList<qint64>{3, 1, 5, 2, 4}));
    EXPECT_EQ(stored.first().id, 1);
    EXPECT_EQ(shown_numbers(), (QList<qint64>{5, 4, 3, 2, 1})) << "sorted by the header's column, descending";
    EXPECT_TRUE(ui().table->isSortingEnabled());
    EXPECT_EQ(ui().label_count_of_log_entries->text(), QStringLiteral("Количество записей: 5"));
    EXPECT_EQ(items_of(ui().filter_event_code), get_events_codes(*store));
    EXPECT_EQ(ui().filter_event_code->count(), 3) << "codes 3, 106 and 148 in place of 2 and 101";
    EXPECT_TRUE(w.jobs().clock_started());

    // The worker writes its record just after announcing the end.
    const QString loaded_record = QStringLiteral("[INFO] - Данные из файла %1 успешно загружены").arg(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log_text().contains(loaded_record); }, 30000));
    const QString log = log_text();
    const int started = log.indexOf(QStringLiteral("[INFO] - Старт загрузки журнала из файла"));
    const int cleared = log.indexOf(QStringLiteral("[INFO] - База данных очищена"));
    const int loaded = log.indexOf(loaded_record);
    EXPECT_NE(started, -1);
    EXPECT_LT(started, cleared);
    EXPECT_LT(cleared, loaded);
}

// «Архив»: the entries newest first; «Открыть» loads one as an import does,
// with the reading it kept as the report's origin; «Удалить» asks first.
TEST_F(FilesWindowTest, AnArchiveEntryOpensIntoTheTableAndIsDeletedAfterAsking)
{
    MainWindow& w = files_window();
    const EnvironmentVariable archive_folder("MZO_ARCHIVE_DIR", QFile::encodeName(workdir.file(QStringLiteral("Архив"))));
    store_earlier_events();
    ArchiveEntry older;
    older.source = ARCHIVE_SOURCE_READING;
    older.started = QDateTime(QDate(2026, 5, 1), QTime(10, 0));
    older.port = QStringLiteral("COM5");
    older.adresses = {1, 3};
    older.store_path = store->path();
    older.first_id = 1;
    older.last_id = 3;
    older.units = {ArchiveUnit{1, QStringLiteral("Успешно"), 2, 1, 2, {}},
                   ArchiveUnit{3, QStringLiteral("Отмена"), 1, 3, 3, {}}};
    ArchiveEntry newer = older;
    newer.source = ARCHIVE_SOURCE_MONITORING;
    newer.started = older.started.addDays(1);
    newer.adresses = {1};
    newer.first_id = 3;
    newer.units = {ArchiveUnit{1, QStringLiteral("Мониторинг"), 1, 3, 3, {}}};
    ReadingArchive archive;
    archive.write_now(older);
    archive.write_now(newer);
    clear_events_db(*store);

    QStringList rows;
    when_modal_appears([&rows](QWidget* modal) {
        auto dialog = qobject_cast<ArchiveDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Архив чтений"));
        for (int row = 0; row < dialog->table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < dialog->table->columnCount(); ++column)
                cells << dialog->table->item(row, column)->text();
            rows << cells.join(QLatin1Char('|'));
        }
        dialog->table->selectRow(1);
        dialog->btn_open->click();
    });
    const Seen seen = click_answering_box(ui().btn_archive);
    EXPECT_EQ(rows, (QStringList{"02.05.2026 10:00:00|Мониторинг|COM5|1|1|Мониторинг: 1",
                                 "01.05.2026 10:00:00|Чтение|COM5|1,3|3|Успешно: 1, Отмена: 1"}));
    EXPECT_EQ(seen.box_title, QStringLiteral("Успешно"));
    EXPECT_EQ(numbers_of(get_all_events(*store)), (QList<qint64>{901, 902, 903}));
    EXPECT_EQ(shown_numbers(), (QList<qint64>{903, 902, 901}));
    const EventsOrigin& origin = w.jobs().events_origin();
    EXPECT_EQ(origin.kind, EventsOrigin::READING) << "the reading the entry kept";
    ASSERT_EQ(origin.results.size(), 2);
    EXPECT_EQ(origin.results[1].status, QStringLiteral("Отмена"));

    // «Удалить» asks; «Нет» keeps the entry, «Да» removes both its files.
    for (const auto answer_yes : {false, true}) {
        when_modal_appears([answer_yes](QWidget* modal) {
            auto dialog = qobject_cast<ArchiveDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            when_modal_appears([answer_yes](QWidget* question) {
                auto box = qobject_cast<QMessageBox*>(question);
                ASSERT_NE(box, nullptr);
                box->button(answer_yes ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            dialog->btn_delete->click();
            dialog->btn_close->click();
        });
        ui().btn_archive->click();
        EXPECT_EQ(ReadingArchive::entries().size(), answer_yes ? 1 : 2);
    }
    EXPECT_EQ(ReadingArchive::entries().first().source, ARCHIVE_SOURCE_READING) << "the newest was selected";
    EXPECT_EQ(QDir(workdir.file(QStringLiteral("Архив"))).entryList(QDir::Files).size(), 2);
}

TEST_F(FilesWindowTest, FailedImportKeepsTheEarlierEventsAndShowsThemAgain)
{
    MainWindow& w = files_window();
    ui().checkbox_mzo->setChecked(true);
    ui().filter_mzo->setText(QStringLiteral("3"));
    QTextCodec* cp1251 = QTextCodec::codecForName("Windows-1251");
    ASSERT_NE(cp1251, nullptr);
    const QByteArray good = export_file({export_line(1), export_line(2)});
    struct Case {
        const char* name;
        QByteArray bytes;  // none: the file does not exist
        const char* failure;
    };
    const Case cases[] = {
        {"bad number on the last line", good + export_line(3, "x1", "3") + CRLF, "строка 4: поле 4 («МЗО-И»)"},
        {"unknown code", good + export_line(3, "1", "999") + CRLF, "строка 4: поле 8 («Код события»): код события 999"},
        {"empty line after the header", export_file({"", export_line(1)}), "строка 2: в строке мало полей"},
        {"a UTF-8 file with a line that is not", good + cp1251->fromUnicode(QStringLiteral("3\tПожар")) + CRLF,
         "строка 4: текст не в кодировке UTF-8"},
        {"missing file", QByteArray(), "не удаётся открыть файл"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_earlier_events();
        w.filter();  // the table shows part of the store
        ASSERT_EQ(ui().label_count_of_log_entries->text(), QStringLiteral("Количество записей: 1 из 3"));
        const QStringList codes_before = items_of(ui().filter_event_code);
        answer = workdir.file(QStringLiteral("импорт.txt"));
        QFile::remove(answer);
        if (!c.bytes.isNull())
            workdir.write_file(QStringLiteral("импорт.txt"), c.bytes);
        const int warnings_before = log_text().count(IMPORT_WARNING);

        const Seen seen = click_answering_box(ui().btn_download_from_file);
        EXPECT_EQ(seen.box_title, QStringLiteral("Ошибка"));
        EXPECT_EQ(seen.box_text, QStringLiteral("Ошибка чтения данных из файла"));
        EXPECT_EQ(seen.box_icon, QMessageBox::Warning);
        // The worker writes its record just after announcing the failure.
        ASSERT_TRUE(QTest::qWaitFor([&] { return log_text().count(IMPORT_WARNING) > warnings_before; }, 30000));
        const QString log = log_text();
        EXPECT_EQ(log.count(IMPORT_WARNING), warnings_before + 1);
        EXPECT_TRUE(log.contains(IMPORT_WARNING + QString::fromUtf8(c.failure))) << log.toStdString();

        EXPECT_EQ(numbers_of(get_all_events(*store)), (QList<qint64>{901, 902, 903}));
        EXPECT_EQ(shown_numbers(), (QList<qint64>{903, 902, 901}));
        EXPECT_TRUE(ui().table->isSortingEnabled());
        EXPECT_EQ(ui().label_count_of_log_entries->text(), QStringLiteral("Количество записей: 3"));
        EXPECT_EQ(items_of(ui().filter_event_code), codes_before);
    }
    EXPECT_FALSE(log_text().contains(QStringLiteral("База данных очищена")))
        << "no failed import deleted the earlier events";
}

// The waiting dialog is modal, but the window behind it is painted while the
// rows of a large file arrive, not only once they are all there.
TEST_F(FilesWindowTest, WindowRepaintsWhileTheRowsOfALargeImportArrive)
{
    files_window();
    const int count = 20000;
    workdir.write_file(QStringLiteral("импорт.txt"), numbered_export_file(count));
    answer = workdir.file(QStringLiteral("импорт.txt"));

    // The row counts the table showed when its area was painted.
    struct PaintCounter : QObject {
        const QAbstractItemModel* model = nullptr;
        std::set<int> painted_row_counts;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted_row_counts.insert(model->rowCount());
            return false;
        }
    } counter;
    counter.model = ui().table->model();
    ui().table->viewport()->installEventFilter(&counter);

    const Seen seen = click_answering_box(ui().btn_download_from_file);
    ui().table->viewport()->removeEventFilter(&counter);
    ASSERT_EQ(seen.box_title, QStringLiteral("Успешно"));
    ASSERT_EQ(ui().table->model()->rowCount(), count);

    int partway = 0;
    for (int rows : counter.painted_row_counts)
        partway += rows > 0 && rows < count;
    EXPECT_GE(partway, 2) << "the table was painted at " << counter.painted_row_counts.size() << " row counts";
}

// The window goes while its import runs (the program ends): the import stops,
// its thread ends before the window is gone, and the store holds either the
// earlier events or the whole file, never part of it.
TEST_F(FilesWindowTest, DestroyingTheWindowDuringAnImportStopsIt)
{
    const int count = 20000;
    workdir.write_file(QStringLiteral("импорт.txt"), numbered_export_file(count));
    enum class When { reading, rows_arriving, after_the_waiting_loop };
    struct Case {
        const char* name;
        When when;
    };
    const Case cases[] = {
        {"while the file is read, inside the waiting loop", When::reading},
        {"while rows arrive, inside the waiting loop", When::rows_arriving},
        {"after the waiting loop ended, rows still to come", When::after_the_waiting_loop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files_window();
        store_earlier_events();
        answer = workdir.file(QStringLiteral("импорт.txt"));
        StreamCapture errors(stderr);

        // Inside the loop: from a timer, as the loop would run any event.
        const auto destroy_in_loop = [this] { QTimer::singleShot(0, [this] { window.reset(); }); };
        const auto end_waiting_loop = [] {
            QTimer::singleShot(0, [] {
                if (QWidget* waiting = QApplication::activeModalWidget())
                    waiting->close();
            });
        };
        QMetaObject::Connection first_row;
        if (c.when == When::reading) {
            when_modal_appears([&](QWidget*) { destroy_in_loop(); });
        } else {
            first_row = QObject::connect(ui().table->model(), &QAbstractItemModel::rowsInserted, [&] {
                QObject::disconnect(first_row);
                if (c.when == When::rows_arriving)
                    destroy_in_loop();
                else
                    end_waiting_loop();
            });
        }
        window->download_from_file();
        if (c.when == When::after_the_waiting_loop) {
            ASSERT_NE(window, nullptr);
            ASSERT_LT(ui().table->model()->rowCount(), count) << "the rows were still coming";
            window.reset();
        }
        EXPECT_EQ(window, nullptr);
        QApplication::processEvents();

        EXPECT_FALSE(errors.text().contains("QThread")) << errors.text().toStdString();
        EXPECT_TRUE(log_text().contains(QStringLiteral("[INFO] - Загрузка данных из файла %1 отменена").arg(answer)));
        // The worker notes its commit in the log.
        const QList<qint64> numbers = numbers_of(get_all_events(*store));
        if (log_text().contains(QStringLiteral("База данных очищена")))
            EXPECT_EQ(numbers.size(), count) << "stopped after its commit";
        else
            EXPECT_EQ(numbers, (QList<qint64>{901, 902, 903})) << "stopped before its commit";
        QFile::remove(workdir.file(QStringLiteral("logs/mzo.log")));
        config_logs(workdir.file(QStringLiteral("logs")));
    }
}

// The import ends, its end already on its way to the window, just as the
// window is closed: the window shows no box for it (a box opened after the
// close would keep the program from ending).
TEST_F(FilesWindowTest, AnImportEndingAsTheWindowClosesShowsNoBox)
{
    const int count = 10;
    const struct {
        const char* name;
        QByteArray file;
        QString logged_after_the_end;  // the worker's record just after its final signal
        bool rows_first;               // the end follows `count` rows
    } cases[] = {
        {"a good file", numbered_export_file(count), QStringLiteral("успешно загружены"), true},
        {"a bad file", export_file({export_line(1), "2\tнет"}), QStringLiteral("Ошибка чтения данных из файла"), false},
    };
    // Every message box is noted and closed.
    struct BoxWatch : QObject {
        QStringList shown;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                if (auto box = qobject_cast<QMessageBox*>(watched)) {
                    shown << box->windowTitle();
                    QTimer::singleShot(0, box, &QWidget::close);
                }
            return false;
        }
    };
    // Runs `on_call` when the window's import is about to handle a queued
    // call while armed, ahead of the call itself.
    struct QueuedCallWatch : QObject {
        bool armed = false;
        std::function<void()> on_call;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (armed && event->type() == QEvent::MetaCall) {
                armed = false;
                on_call();
            }
            return false;
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files_window();
        workdir.write_file(QStringLiteral("импорт.txt"), c.file);
        answer = workdir.file(QStringLiteral("импорт.txt"));
        BoxWatch boxes;
        qApp->installEventFilter(&boxes);

        // The worker's end reaches the window's import as a queued call:
        // after the rows, when there are any (the count came before them),
        // else the first one. The window is closed just before that call is
        // handled, whatever the machine's speed.
        QueuedCallWatch end_call;
        bool call_was_the_end = false;
        end_call.on_call = [&] {
            // The worker notes its end just after announcing it.
            QElapsedTimer clock;
            clock.start();
            while (!log_text().contains(c.logged_after_the_end) && clock.elapsed() < 60000)
                QThread::msleep(2);
            call_was_the_end = log_text().contains(c.logged_after_the_end);
            window->close();
        };
        auto* file_import = window->findChild<FileImportController*>();
        ASSERT_NE(file_import, nullptr);
        file_import->installEventFilter(&end_call);
        end_call.armed = !c.rows_first;
        QMetaObject::Connection last_row = QObject::connect(ui().table->model(), &QAbstractItemModel::rowsInserted, [&] {
            if (ui().table->model()->rowCount() == count)
                end_call.armed = true;
        });
        // The waiting loop ends with the close; the end's slot has run by then.
        window->download_from_file();
        QApplication::processEvents();
        qApp->removeEventFilter(&boxes);
        QObject::disconnect(last_row);

        ASSERT_TRUE(call_was_the_end) << log_text().toStdString();
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        window.reset();
        QFile::remove(workdir.file(QStringLiteral("logs/mzo.log")));
        config_logs(workdir.file(QStringLiteral("logs")));
    }
}

#ifdef Q_OS_UNIX

// "Загрузить из файла" pressed again while the window's import runs (here
// from inside its waiting dialog; the file is a named pipe, so the import
// lasts until the test closes it): the second start is refused, opens no
// waiting dialog of its own, which nothing would close, and leaves the
// table to the first import, which ends as usual.
TEST_F(FilesWindowTest, AnImportPressedWhileOneRunsOpensNoSecondDialog)
{
    files_window();
    store_earlier_events();
    answer = workdir.file(QStringLiteral("импорт.txt"));
    const int pipe = import_pipe(answer);
    ASSERT_GE(pipe, 0);
    write_all(pipe, export_file({export_line(1), export_line(2)}));

    const auto seen = std::make_shared<Seen>();
    WaitingDialogWatch watch(seen->waiting);
    bool pressed_again = false;
    when_modal_appears([&](QWidget* first) {
        // A second waiting dialog would hold the press below for good: it is
        // closed here (the watch has noted it).
        QTimer second;
        second.setInterval(10);
        QObject::connect(&second, &QTimer::timeout, [first] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != first)
                modal->close();
        });
        second.start();
        ui().btn_download_from_file->click();
        second.stop();
        pressed_again = true;
        answer_box(seen);
        // The rest of the file once the import has opened it (its
        // transaction holds the store): a pipe closed before it is opened
        // would lose what it holds and leave the import waiting for a writer.
        EXPECT_TRUE(poll_store_held(30000)) << "the import never took the store";
        write_all(pipe, export_line(3) + CRLF);
        ::close(pipe);
    });
    ui().btn_download_from_file->click();

    EXPECT_TRUE(pressed_again);
    EXPECT_EQ(open_asks.size(), 2);
    EXPECT_EQ(seen->waiting, QStringList{QStringLiteral("Загрузка: Подождите, идет загрузка данных из файла")});
    EXPECT_EQ(seen->box_text, QStringLiteral("Данные из файла %1 успешно загружены").arg(answer));
    EXPECT_EQ(shown_numbers(), (QList<qint64>{3, 2, 1}));
    EXPECT_EQ(numbers_of(get_all_events(*store)), (QList<qint64>{1, 2, 3}));
    EXPECT_TRUE(log_text().contains(
        QStringLiteral("[WARNING] - Загрузка из файла %1 не начата: идет загрузка другого файла").arg(answer)));
}

// The import's file is a named pipe that the test fills, so that the import's
// transaction stays open as long as the test wants: longer than a connection
// waits for a lock unless told otherwise. Monitoring reads a packet meanwhile;
// the packet waits for the import's commit, is stored after the file's events
// and monitoring goes on.
TEST_F(FilesWindowTest, MonitoringGoesOnWhileAnImportHoldsTheStore)
{
    using namespace std::chrono_literals;
    files_window();
    store_earlier_events();

    MzoSimulator simulator(linked_unit_options(workdir));
    simulator.add_unit(MONITORING_ADRESS, {}, 1000);  // numbers from 1000 on
    simulator.start();
    const EnvironmentVariable listed_port(EXTRA_PORTS_ENV, simulator.port_name().toLocal8Bit());
    const auto codes = std::make_shared<const CodesDictionary>(get_codes_dictionary());

    QObject receiver;
    QStringList monitoring_errors;
    QList<Event> monitoring_rows;
    auto monitor =
        std::make_unique<MonitoringWorker>(simulator.port_name(), codes, DB_FILE_NAME, WorkerTiming{50ms, 100ms});
    QObject::connect(monitor.get(), &MonitoringWorker::reading_error, &receiver,
                     [&](const QString& message) { monitoring_errors << message; });
    QObject::connect(monitor.get(), &MonitoringWorker::new_table_row, &receiver,
                     [&](const Event& event) { monitoring_rows << event; });
    WorkerThread monitoring(std::move(monitor));
    monitoring.start();

    answer = workdir.file(QStringLiteral("импорт.txt"));
    const int pipe = import_pipe(answer);
    ASSERT_GE(pipe, 0);
    write_all(pipe, export_file({export_line(1), export_line(2)}));

    const qint64 held_ms = std::chrono::milliseconds(DEFAULT_BUSY_TIMEOUT).count() + 1500;
    std::thread feeder([&] {
        // Once the import holds the write lock, the unit reports new events;
        // the import then keeps the lock well past the default wait.
        Session probe = get_session();
        probe.set_busy_timeout(0ms);
        QElapsedTimer clock;
        clock.start();
        bool held = false;
        while (!held && clock.elapsed() < 30000) {
            held = sqlite3_exec(probe.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY;
            if (!held) {
                sqlite3_exec(probe.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
                std::this_thread::sleep_for(10ms);
            }
        }
        EXPECT_TRUE(held) << "the import never took the store";
        for (const UnitEvent& event : generate_log(3, 7))
            simulator.append_event(MONITORING_ADRESS, event);
        std::this_thread::sleep_for(std::chrono::milliseconds(held_ms));
        write_all(pipe, export_line(3) + CRLF);
        ::close(pipe);
    });
    const Seen seen = click_answering_box(ui().btn_download_from_file);
    feeder.join();
    EXPECT_EQ(seen.box_title, QStringLiteral("Успешно"));

    EXPECT_TRUE(QTest::qWaitFor([&] { return monitoring_rows.size() == 3 || !monitoring_errors.isEmpty(); }, 10000));
    EXPECT_EQ(monitoring_errors, QStringList());
    simulator.append_event(MONITORING_ADRESS, generate_log(1, 8).front());
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitoring_rows.size() == 4; }, 10000)) << "monitoring goes on";
    EXPECT_TRUE(monitoring.is_running());
    monitoring.stop();
    monitoring.wait();

    const QList<Event> stored = get_all_events(*store);
    ASSERT_EQ(stored.size(), 7);
    EXPECT_EQ(numbers_of(stored.mid(0, 3)), (QList<qint64>{1, 2, 3})) << "the file's events first, ids from 1";
    EXPECT_EQ(numbers_of(stored.mid(3)), (QList<qint64>{1000, 1001, 1002, 1003}));
    EXPECT_EQ(monitoring_rows.first().id, 4) << "the packet was stored after the import's commit";
}

// The same through the window: monitoring started with its button, then an
// import. The import is allowed; the unit's new events that wait for the
// import's commit are shown once, beside the file's; monitoring goes on and
// its later events come at the top.
TEST_F(FilesWindowTest, AnImportWhileTheWindowMonitorsKeepsTableAndStoreInStep)
{
    using namespace std::chrono_literals;
    MainWindow& w = files_window();
    store_earlier_events();
    MzoSimulator simulator(linked_unit_options(workdir));
    simulator.add_unit(MONITORING_ADRESS, {}, 1000);  // numbers from 1000 on
    simulator.start();
    const EnvironmentVariable listed_port(EXTRA_PORTS_ENV, simulator.port_name().toLocal8Bit());
    w.jobs().set_worker_timing(WorkerTiming{50ms, 100ms});
    w.jobs().set_port(simulator.port_name());
    ui().btn_monitoring->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return simulator.requests_to(sim::COUNT_REGISTER).size() >= 1; }, 5000));

    answer = workdir.file(QStringLiteral("импорт.txt"));
    const int pipe = import_pipe(answer);
    ASSERT_GE(pipe, 0);
    write_all(pipe, export_file({export_line(1), export_line(2)}));
    std::thread feeder([&] {
        // Once the import holds the store, the unit reports new events; the
        // file ends once monitoring has fetched their packet, which then
        // waits for the import's commit.
        const bool held = poll_store_held(30000);
        EXPECT_TRUE(held) << "the import never took the store";
        const std::size_t packets = simulator.requests_to(sim::PACKET_REGISTER).size();
        for (const UnitEvent& event : generate_log(3, 7))
            simulator.append_event(MONITORING_ADRESS, event);
        for (int tries = 0; tries < 500 && simulator.requests_to(sim::PACKET_REGISTER).size() == packets; ++tries)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(100ms);
        write_all(pipe, export_line(3) + CRLF);
        ::close(pipe);
    });
    const Seen seen = click_answering_box(ui().btn_download_from_file);
    feeder.join();
    EXPECT_EQ(seen.box_title, QStringLiteral("Успешно"));

    const auto stored_numbers = [this] {
        QList<qint64> numbers = numbers_of(get_all_events(*store));
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    };
    const auto shown_sorted = [this] {
        QList<qint64> numbers = shown_numbers();
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored_numbers().size() == 6 && shown_numbers().size() >= 6; }, 10000));
    // A packet's rows go out before the unit's next poll: once it has come,
    // every row sent so far is in the window's queue.
    const std::size_t polls = simulator.requests_to(sim::COUNT_REGISTER).size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return simulator.requests_to(sim::COUNT_REGISTER).size() > polls; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(stored_numbers(), (QList<qint64>{1, 2, 3, 1000, 1001, 1002}));
    EXPECT_EQ(shown_sorted(), stored_numbers()) << "every stored event shown once";
    EXPECT_EQ(ui().btn_monitoring->text(), QStringLiteral("Остановить мониторинг"));

    simulator.append_event(MONITORING_ADRESS, generate_log(1, 8).front());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown_numbers().size() == 7; }, 5000)) << "monitoring goes on";
    EXPECT_EQ(shown_numbers().first(), 1003) << "at the top";
    EXPECT_EQ(shown_sorted(), stored_numbers());
    ui().btn_monitoring->click();
}

// A packet that monitoring stored just before an import began is replaced
// with every other stored event; its rows, still on their way when the import
// emptied the table, must not show events the store no longer holds.
TEST_F(FilesWindowTest, RowsOfAPacketStoredJustBeforeAnImportAreNotShownAfterIt)
{
    using namespace std::chrono_literals;
    MainWindow& w = files_window();
    store_earlier_events();
    MzoSimulator simulator(linked_unit_options(workdir));
    simulator.add_unit(MONITORING_ADRESS, {}, 1000);
    simulator.start();
    const EnvironmentVariable listed_port(EXTRA_PORTS_ENV, simulator.port_name().toLocal8Bit());
    w.jobs().set_worker_timing(WorkerTiming{50ms, 100ms});
    w.jobs().set_port(simulator.port_name());
    ui().btn_monitoring->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return simulator.requests_to(sim::COUNT_REGISTER).size() >= 1; }, 5000));

    // The unit answers slowly: the packet's acknowledging count request, and
    // with it the packet's rows, come well after the packet was stored.
    simulator.update_faults(MONITORING_ADRESS, [](UnitFaults& faults) { faults.reply_delay_ms = 300; });
    for (const UnitEvent& event : generate_log(3, 7))
        simulator.append_event(MONITORING_ADRESS, event);
    const auto acknowledging = [&simulator] {
        const std::vector<RequestRecord> requests = simulator.requests();
        return requests.size() >= 2 && requests.back().start_register == sim::COUNT_REGISTER &&
               requests[requests.size() - 2].start_register == sim::PACKET_REGISTER;
    };
    ASSERT_TRUE(QTest::qWaitFor(acknowledging, 5000));
    ASSERT_EQ(count_events(*store), 6) << "the packet is stored, its rows not yet shown";
    ASSERT_EQ(shown_numbers().size(), 3);

    answer = workdir.file(QStringLiteral("импорт.txt"));
    workdir.write_file(QStringLiteral("импорт.txt"), export_file({export_line(1), export_line(2), export_line(3)}));
    EXPECT_EQ(click_answering_box(ui().btn_download_from_file).box_title, QStringLiteral("Успешно"));
    simulator.clear_faults(MONITORING_ADRESS);
    ASSERT_TRUE(QTest::qWaitFor([&] { return simulator.requests_to(sim::COUNT_REGISTER).size() >= 5; }, 5000))
        << "the packet's acknowledgement and the next poll have been answered";
    QCoreApplication::processEvents();  // the packet's rows, sent before that poll

    EXPECT_EQ(numbers_of(get_all_events(*store)), (QList<qint64>{1, 2, 3}));
    QList<qint64> shown = shown_numbers();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (QList<qint64>{1, 2, 3})) << "only the stored events";

    simulator.append_event(MONITORING_ADRESS, generate_log(1, 8).front());
    ASSERT_TRUE(QTest::qWaitFor([&] { return count_events(*store) == 4; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown_numbers().contains(1003); }, 5000)) << "monitoring goes on";
    EXPECT_EQ(shown_numbers().first(), 1003);
    EXPECT_EQ(shown_numbers().size(), 4);
    ui().btn_monitoring->click();
}

#endif  // Q_OS_UNIX

}  // namespace
