// Start-up: early ends and their statuses, the critical-error handler, and
// the log that a real run of the program leaves beside its executable.
#include "store/crud.h"
#include "ui/application.h"
#include "ui/critical_error.h"
#include "core/events_codes.h"
#include "core/exceptions.h"
#include "core/text_lines.h"
#include "ui/startup.h"
#include "support/file_system_faults.h"
#include "support/modal_helpers.h"
#include "support/stream_capture.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"

#include <sqlite3.h>

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace {

// The fixed start of the critical-error text. What follows depends on the failure, so the tests
// compare this start and the last line only.
const QString CRITICAL_TEXT_START = QStringLiteral(
    "Критическая ошибка в ходе выполнения программы. Перезапустите программу и повторите попытку.\nКод ошибки: ");

// The one application object of the test process, which has to exist before a test asks for it.
// Any other application class ends in a clear exception here rather than in a null reference.
Application& application()
{
    auto app = qobject_cast<Application*>(QCoreApplication::instance());
    if (!app)
        throw std::logic_error("the tests run without the program's application object");
    return *app;
}

// What answer_next_box() saw. `count` rises for any modal widget, while title and text are filled
// by message boxes only, so an unexpected dialog leaves them empty and fails the comparison.
struct SeenBox {
    int count = 0;
    QString title;
    QString text;
};

// Answers the next message box with OK, remembering what it said.
void answer_next_box(SeenBox& seen)
{
    // `seen` is held by reference until the box comes, so it must outlive the call that opens the
    // box.
    when_modal_appears([&seen](QWidget* widget) {
        ++seen.count;
        if (auto box = qobject_cast<QMessageBox*>(widget)) {
            seen.title = box->windowTitle();
            seen.text = box->text();
            box->button(QMessageBox::Ok)->click();
        } else {
            // Some other modal widget is closed as well, since its loop would otherwise keep the
            // test waiting.
            widget->close();
        }
    });
}

// Notes which windows were shown.
class ShowWatcher : public QObject {
public:
    // A filter on the application object sees the events of the objects in its thread before they
    // do, so windows need not be known in advance. It works from construction to destruction, so
    // its scope limits what is noted.
    ShowWatcher() { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    bool main_window_shown = false;
    int boxes_shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // inherits() compares class names at run time, so the window's header is not needed, and
        // subclasses count too.
        if (event->type() == QEvent::Show && watched->inherits("MainWindow"))
            main_window_shown = true;
        if (event->type() == QEvent::Show && watched->inherits("QMessageBox"))
            ++boxes_shown;
        // False passes the event on: the watcher only looks, and the windows behave as without it.
        return false;
    }
};

TEST(StartupInProcess, BadMessageFilesEndStartupBeforeTheWindowIsShown)
{
    // `spoil` damages one thing in a fresh working folder; the rest says how start-up must end.
    // `text_part` may be just a piece of the box's text, as in the tab case.
    struct Case {
        const char* name;
        std::function<void(TempWorkdir&)> spoil;
        int status;
        QString title;
        QString text_part;
    };
    const std::vector<Case> cases = {
        {"missing file",
         [](TempWorkdir& dir) { ASSERT_TRUE(QFile::remove(dir.file(PVN_MESSAGES_FILE))); },
         EXIT_MESSAGE_FILES_INVALID, QStringLiteral("Ошибка"),
         QStringLiteral("Отсутствует файл messages/PVN_Messages.txt. \n Устраните ошибку и перезапустите программу.")},
        // No text at all, or a tab: the same box, naming the file and line,
        // not the critical-error handler.
        {"not UTF-8", [](TempWorkdir& dir) { dir.write_file(MZO_MESSAGES_FILE, "148 white Инфо\n100 red \xff\xfe\n"); },
         EXIT_MESSAGE_FILES_INVALID, QStringLiteral("Ошибка"),
         QStringLiteral("Файл messages/MZO_Messages.txt не является текстом в кодировке UTF-8: строка 2 записана в "
                        "другой кодировке. Сохраните файл в кодировке UTF-8. \n Устраните ошибку и перезапустите "
                        "программу.")},
        {"a tab", [](TempWorkdir& dir) { dir.write_file(PVN_MESSAGES_FILE, "1\tred\n"); },
         EXIT_MESSAGE_FILES_INVALID, QStringLiteral("Ошибка"),
         QStringLiteral("В файле \"messages/PVN_Messages.txt\" строку \"1\tred\" нельзя разделить пробелами")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkdir workdir;
        c.spoil(workdir);

        StreamCapture standard_output(stdout);
        const StartupDictionaries dictionaries = load_startup_dictionaries();
        // Loading bad files neither throws nor opens a box: it prints these two lines and returns.
        // The box comes later, from run_main_window(), which gets the result.
        EXPECT_EQ(standard_output.text(), QByteArray("ошибка\nошибка\n"));

        // The store opens normally, so the message files are the only reason left for the early
        // end.
        Session store_session = open_store();
        ShowWatcher watcher;
        SeenBox box;
        // Set up before run_main_window(), which would otherwise wait in the box for a user.
        answer_next_box(box);
        EXPECT_EQ(run_main_window(application(), store_session, dictionaries), c.status);

        EXPECT_EQ(box.count, 1);
        EXPECT_EQ(box.title, c.title);
        EXPECT_TRUE(box.text.contains(c.text_part)) << box.text.toStdString();
        EXPECT_FALSE(watcher.main_window_shown);
    }
}

// Each case throws from a different kind of event while the loop runs. Whatever the route, there
// must be one box with the type and text of the failure in its last line, and exec() must return
// 0.
TEST(CriticalErrorHandler, FailureEscapingAnEventShowsTheBoxAndEndsTheLoopWithZero)
{
    Application& app = application();
    app.install_critical_error_handler(show_critical_error);

    QPushButton button(QStringLiteral("Считать"));
    button.show();
    // The slot throws on each click, but only the button case clicks it.
    QObject::connect(&button, &QPushButton::clicked, [] { throw std::runtime_error("сбой в слоте кнопки"); });

    // `trigger` runs inside the event loop and either throws through the event it sends or leaves
    // a throwing event behind. `report_end` is the expected last line; a thrown value that is no
    // exception, such as 42, has no text and gives "unknown".
    struct Case {
        const char* route;
        std::function<void()> trigger;
        QString report_end;
    };
    const std::vector<Case> cases = {
        {"single-shot timer",
         [] { QTimer::singleShot(0, [] { throw PortConnectionError(PORT_CONNECTION_ERROR_MSG); }); },
         QStringLiteral("PortConnectionError: ") + PORT_CONNECTION_ERROR_MSG},
        {"button click", [&button] { QTest::mouseClick(&button, Qt::LeftButton); },
         QStringLiteral("std::runtime_error: сбой в слоте кнопки")},
        {"queued call",
         [&app] { QMetaObject::invokeMethod(&app, [] { throw 42; }, Qt::QueuedConnection); },
         QStringLiteral("unknown")},
        // The second failure arrives while the first one's box is open: it
        // gets no box of its own, the program is ending anyway.
        {"second failure during the box",
         [&app] {
             // Both calls are queued before either runs, and events of equal priority for one
             // object keep their order, so "первая" is the one in the box. The box's own event
             // loop then delivers the second.
             QMetaObject::invokeMethod(&app, [] { throw DeviceIsNotMZOException(QStringLiteral("первая")); },
                                       Qt::QueuedConnection);
             QMetaObject::invokeMethod(&app, [] { throw DeviceIsNotMZOException(QStringLiteral("вторая")); },
                                       Qt::QueuedConnection);
         },
         QStringLiteral("DeviceIsNotMZOException: первая")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        // The watcher counts boxes on its own, because answer_next_box() deals with one only. A
        // second box would show up here as 2.
        ShowWatcher watcher;
        SeenBox box;
        answer_next_box(box);
        // The zero timer puts the trigger off until exec() runs. Called directly, it could throw
        // into the test itself, past the application's event handling.
        QTimer::singleShot(0, c.trigger);
        QTimer safety;  // a handler that does not end the loop fails here instead of hanging
        safety.setSingleShot(true);
        // Status 99 differs from the expected 0, so a loop that had to be stopped after 20 seconds
        // fails the check on exec().
        QObject::connect(&safety, &QTimer::timeout, [&app] { app.exit(99); });
        safety.start(20000);

        EXPECT_EQ(app.exec(), 0);

        EXPECT_EQ(watcher.boxes_shown, 1);
        EXPECT_EQ(box.title, QStringLiteral("Критическая ошибка"));
        EXPECT_TRUE(box.text.startsWith(CRITICAL_TEXT_START)) << box.text.toStdString();
        EXPECT_TRUE(box.text.endsWith(QLatin1Char('\n') + c.report_end)) << box.text.toStdString();
    }
}

// The real program, run from a copy beside which its logs/ appear.
class ProgramRun : public ::testing::Test {
protected:
    // Copies the program and the window driver into one bin folder, so both have their logs in the
    // same place. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        const QString program = qEnvironmentVariable("MZO_PROGRAM");
        ASSERT_FALSE(program.isEmpty()) << "MZO_PROGRAM must name the built program";
        ASSERT_TRUE(QDir().mkdir(workdir_.file("bin")));
        ASSERT_TRUE(QFile::copy(program, executable()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MZO_WINDOW_DRIVER), driver()));
    }

#ifdef Q_OS_WIN
    static constexpr char EXE[] = ".exe";
#else
    static constexpr char EXE[] = "";
#endif
    QString executable() const { return workdir_.file(QStringLiteral("bin/mzo") + EXE); }
    QString driver() const { return workdir_.file(QStringLiteral("bin/mzo_window_driver") + EXE); }

    // A file that cannot be opened reads as empty, so a missing store, or a folder in its place,
    // compares equal before and after a run.
    static QByteArray file_bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString log_file() const { return workdir_.file("bin/logs/mzo.log"); }

    // `display`: an offscreen one; without, neither a platform nor a display.
    void start(QProcess& process, const QString& program = QString(), bool display = true) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (display) {
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            // All of them go, since the test's own environment may offer a display through any one
            // of them.
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                environment.remove(QString::fromLatin1(name));
        }
        process.setProcessEnvironment(environment);
        // The working directory is the folder above bin, so that files placed beside the program
        // can be told from files placed in the working directory.
        process.setWorkingDirectory(workdir_.path());
        process.start(program.isEmpty() ? executable() : program, QStringList());
        ASSERT_TRUE(process.waitForStarted(30000));
    }

    // Runs the program to its end (it ends on its own when start-up fails).
    int run_to_end(QByteArray& error_output, const QString& program, bool display,
                   QByteArray* standard_output = nullptr) const
    {
        QProcess process;
        start(process, program, display);
        EXPECT_TRUE(process.waitForFinished(60000));
        error_output = process.readAllStandardError();
        // The output is handed over only when asked for; the run without a display needs just the
        // error stream.
        if (standard_output)
            *standard_output = process.readAllStandardOutput();
        // The exit code means something only after a normal exit, so a crash is reported here with
        // what the program wrote.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << error_output.toStdString();
        return process.exitCode();
    }

    // Runs the program until it has logged its start, then stops it.
    void run_until_started() const
    {
        QProcess process;
        // waitForReadyRead() reacts to the current read channel only, which is standard output
        // unless set. The start record is awaited on the error stream.
        process.setReadChannel(QProcess::StandardError);
        start(process);
        QByteArray error_output;
        // The record may arrive in pieces, so the search goes over all that was read so far. The
        // wait gives false after 60 seconds without output or when the program ends, and the check
        // below then fails.
        while (!error_output.contains("Старт работы программы") && process.waitForReadyRead(60000))
            error_output += process.readAllStandardError();
        EXPECT_TRUE(error_output.contains("Старт работы программы")) << error_output.toStdString();
        // A killed program cannot flush or close anything, so the log test sees only what had been
        // written by then. Waiting for the end keeps two runs from overlapping.
        process.kill();
        process.waitForFinished(30000);
    }

    TempWorkdir workdir_;
    // Declared after the folder: undone before it is removed.
    std::optional<ReadOnlyFile> read_only_file_;
    std::optional<ReadOnlyFolder> read_only_folder_;
};

// A start that ends before the window: one line on the error stream, the
// same text in a box where there is a display, and the status either way.
// Nothing of a store it could not use is changed.
TEST_F(ProgramRun, FailureBeforeTheHandlerIsToldAndEndsWithItsStatus)
{
    struct Case {
        const char* name;
        std::function<bool(QString& why_not)> spoil;  // false: cannot be made here
        int status;
        QString text_part;
    };
    const auto write = [this](const char* path, const QByteArray& bytes) {
        workdir_.write_file(QString::fromLatin1(path), bytes);
    };
    // Runs the statements on sqlite.db in the test's current directory and closes it again, so no
    // connection of the test is open when the program starts.
    const auto sql = [](const char* statements) {
        sqlite3* db = nullptr;
        sqlite3_open("sqlite.db", &db);
        sqlite3_exec(db, statements, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };
    const std::vector<Case> cases = {
        {"sqlite.db is a folder", [this](QString&) { return QDir().mkdir(workdir_.file("sqlite.db")); },
         EXIT_DATABASE_FAILED, QStringLiteral("Не удалось открыть базу данных sqlite.db.")},
        {"not a database", [this, write](QString&) { write("sqlite.db", QByteArray(4096, 'x')); return true; },
         EXIT_DATABASE_FAILED, QStringLiteral("file is not a database")},
        {"an event table from elsewhere",
         [sql](QString&) {
             sql("CREATE TABLE event (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO event (name) VALUES ('чужое')");
             return true;
         },
         EXIT_FOREIGN_DATABASE, QStringLiteral("не является базой данных этой программы: в таблице «event» столбцы (id INTEGER, name TEXT)")},
        {"sqlite.db may only be read",
         [this](QString& why_not) {
             // A proper store is made first and its session dropped at once, so the program meets
             // a valid file that differs only in being read-only.
             open_store();
             // The guard lives in the fixture, not in this function: the file has to stay
             // read-only while the program runs, after the function has returned.
             read_only_file_.emplace(workdir_.file("sqlite.db"));
             why_not = read_only_file_->why_not;
             return read_only_file_->available();
         },
         EXIT_DATABASE_FAILED, QStringLiteral("доступен только для чтения")},
        {"the folder may not be written",
         [this](QString& why_not) {
             // No sqlite.db exists in the folder at this point, so the program would have to
             // create one and cannot.
             read_only_folder_.emplace(workdir_.path());
             why_not = read_only_folder_->why_not;
             return read_only_folder_->available();
         },
         EXIT_DATABASE_FAILED, QStringLiteral("недоступна для записи")},
        {"log directory", [this, write](QString&) { write("bin/logs", "not a directory"); return true; },
         EXIT_LOGGING_FAILED, QStringLiteral("bin/logs")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString why_not;
        if (!c.spoil(why_not)) {
            // The case is only noted and passed over; GTEST_SKIP would end the whole test and lose
            // the cases after it.
            std::cout << "[ skipped  ] " << c.name << ": " << why_not.toStdString() << "\n";
            continue;
        }
        // Taken after the spoiling and before either run, so the comparison below covers both the
        // run without a display and the one with it.
        const QByteArray store_before = file_bytes(workdir_.file("sqlite.db"));

        QByteArray error_output;
        QString line;
#ifndef Q_OS_WIN
        // No display: the error stream only.
        EXPECT_EQ(run_to_end(error_output, executable(), false), c.status);
        // trimmed() removes the line end that closes the message. A newline still found below then
        // means a second line.
        line = QString::fromUtf8(error_output).trimmed();
#endif

        // A display: the same text in a box, answered by the stand-in user.
        // (Windows always has one; the error stream is read here.)
        QByteArray standard_output;
        EXPECT_EQ(run_to_end(error_output, driver(), true, &standard_output), c.status);
#ifdef Q_OS_WIN
        line = QString::fromUtf8(error_output).trimmed();
#endif
        EXPECT_TRUE(line.contains(c.text_part)) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << "one line";
        EXPECT_FALSE(error_output.contains("Старт работы программы"));
        // On systems other than Windows, `line` comes from the run without a display and the box
        // from the driver's run, so this ties the two outputs to the same text.
        EXPECT_TRUE(QString::fromUtf8(standard_output).contains(QStringLiteral("box Ошибка: ") + line))
            << standard_output.toStdString();
        EXPECT_FALSE(standard_output.contains("shown "));
        if (c.status != EXIT_LOGGING_FAILED) {  // the store was made before the log's failure
            EXPECT_EQ(file_bytes(workdir_.file("sqlite.db")), store_before) << "the store is as it was";
        }

        // The permissions come back first; the removals below need a folder and files that can be
        // changed.
        read_only_file_.reset();
        read_only_folder_.reset();
        // Removes the store when it is a folder, as in the first case; for a plain file this does
        // nothing and the loop below takes over. The -wal and -shm files are SQLite's companions
        // and must not reach the next case's database. Most names are absent in a given case, so
        // the results are ignored.
        QDir(workdir_.file("sqlite.db")).removeRecursively();
        for (const char* file : {"sqlite.db", "sqlite.db-wal", "sqlite.db-shm", "bin/logs"})
            QFile::remove(workdir_.file(file));
    }
}

TEST_F(ProgramRun, LogIsCreatedBesideTheProgramAndAppendedByTheNextRun)
{
    // Anchored at both ends: the record is the whole line, with its quotation marks, the time as
    // day.month.year and the level.
    const QRegularExpression start_record(
        QStringLiteral(R"re(^"\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d - \[INFO\] - Старт работы программы"$)re"));

    run_until_started();
    QFile log(log_file());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> first_run = split_lines(log.readAll());
    // Closed so that the same object can be opened again after the second run and read from the
    // start.
    log.close();
    ASSERT_FALSE(first_run.isEmpty());
    EXPECT_TRUE(start_record.match(QString::fromUtf8(first_run.first())).hasMatch()) << first_run.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(workdir_.file("logs"))) << "logs belong beside the program, not the working directory";

    run_until_started();
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> both_runs = split_lines(log.readAll());
    // Has to hold before the index first_run.size() is used below. With one line from the first
    // run, the second run's first record is at index 1.
    ASSERT_GT(both_runs.size(), first_run.size());
    // The old lines must stand unchanged at the front, which shows that the second run added to
    // the log and did not start it anew.
    EXPECT_EQ(both_runs.mid(0, first_run.size()), first_run);
    const QByteArray second_run_first_record = both_runs[first_run.size()];
    EXPECT_TRUE(start_record.match(QString::fromUtf8(second_run_first_record)).hasMatch())
        << second_run_first_record.toStdString();
}

}  // namespace
