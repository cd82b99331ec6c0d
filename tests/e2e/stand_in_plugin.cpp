// mzostandin: a stand-in for the user inside the real, installed program, for
// the end-to-end runs (scripts/windows/test.sh): a Qt generic plugin, loaded
// into an unchanged program by
//   QT_PLUGIN_PATH=<folder holding generic/> QT_QPA_GENERIC_PLUGINS=mzostandin
// It finds the program's windows by their class names and texts (it cannot
// share the program's classes: the program is linked without it) and works
// through MZO_STAND_IN_STEPS, steps separated by ";":
//   port NAME      "Выбрать порт", report the list, choose NAME, "Ок";
//   read ADRESSES  "Считать", the addresses, then report the results dialog
//                  and close it with "Ок";
//   export [PATH]  "Экспорт"; the save dialog gets PATH (Qt's own through
//                  its API, Windows' native one in its file name field, after
//                  "pause export"), then the "Успешно" box is reported and
//                  closed;
//   report [PATH]  "Отчёт", the same way (its pause: "pause report"); the
//                  progress dialog closes by itself before the box;
//   summary        "Сводка" (the summary in the table's place), "pause
//                  summary", then "Сводка" again (the table back);
//   cuts           reports the main window's cut texts and its dots per inch
//                  (see below), then "pause window";
//   about          Windows: posts WM_SYSCOMMAND with the id of the system-menu
//                  entry "О программе" (read from the menu) to the main
//                  window and reports the About dialog; closes it;
//   help           Windows: posts the key F1 (WM_KEYDOWN, WM_KEYUP) to the
//                  main window and reports the help window: its title, its
//                  first line and how many of its pictures loaded; closes it;
//   close          closes the main window.
// Before the first step, while a port list, a results dialog, Windows' save
// dialog, the About dialog or the help window is up, and while the summary is
// shown it pauses ("pause main|ports|results|export|report|about|help|summary")
// until the file of
// that name exists in MZO_STAND_IN_PAUSE_DIR (when set), so that the test can
// take a screenshot. Each event is a line in the file MZO_STAND_IN_REPORT:
//   "ports A|B|C", "port <name>", "unit <title>: <texts>" (a unit's own result),
//   "results <title>: <texts> [<table rows>]", "box <title>: <text>",
//   "cuts results: none|<cut texts>" (after each "results"),
//   "cuts window at <dpi> dpi: none|<cut texts>" (texts or columns a window
//   too small for its font cuts, as tests/support/clipped_texts.h finds them;
//   the table's description column may elide),
//   "system menu entry <id>", "about <title>",
//   "help <title>: <first line>; pictures <loaded> of <all>", "pause <tag>", "done",
//   "error: <what>" (then the window is closed).
#include "stand_in_plugin.h"

#include "support/clipped_texts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <iterator>
#endif

namespace {

constexpr int STEP_TIME_LIMIT_MS = 300000;

QWidget* shown_top_level(const char* class_name, const QString& title = {})
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && qstrcmp(widget->metaObject()->className(), class_name) == 0
            && (title.isEmpty() || widget->windowTitle() == title))
            return widget;
    return nullptr;
}

QPushButton* button(QWidget* parent, const QString& text)
{
    for (QPushButton* candidate : parent->findChildren<QPushButton*>())
        if (candidate->text() == text && candidate->isVisible())
            return candidate;
    return nullptr;
}

#ifdef Q_OS_WIN
// Windows' own file dialog, shown by this thread: a dialog-class window. Qt's
// timers, and so the stand-in, go on while its modal loop runs.
HWND native_file_dialog()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM result) -> BOOL {
            wchar_t class_name[16] = {};
            GetClassNameW(window, class_name, int(std::size(class_name)));
            if (!IsWindowVisible(window) || wcscmp(class_name, L"#32770") != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Types `path` into the dialog's file name field and presses its default
// button, as a user would; false when the dialog has no such field.
bool save_in_native_file_dialog(HWND dialog, const QString& path)
{
    // The file name combo box (cmb13) holds the field; older dialogs have a
    // plain field (edt1).
    HWND field = nullptr;
    if (HWND combo = GetDlgItem(dialog, 0x47c))
        field = FindWindowExW(combo, nullptr, L"Edit", nullptr);
    if (!field)
        field = GetDlgItem(dialog, 0x480);
    if (!field)
        return false;
    SetWindowTextW(field, reinterpret_cast<const wchar_t*>(path.utf16()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    return true;
}
#endif

// A click that may run nested modal loops must not run inside our own tick.
void click_later(QPushButton* target)
{
    QTimer::singleShot(0, target, &QPushButton::click);
}

class StandIn : public QObject {
public:
    StandIn()
    {
        steps_ = qEnvironmentVariable("MZO_STAND_IN_STEPS").split(QLatin1Char(';'), Qt::SkipEmptyParts);
        report_.setFileName(qEnvironmentVariable("MZO_STAND_IN_REPORT"));
        if (!report_.fileName().isEmpty())
            report_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        pause_dir_ = qEnvironmentVariable("MZO_STAND_IN_PAUSE_DIR");
        connect(&tick_, &QTimer::timeout, this, [this] { step(); });
        tick_.start(20);
        clock_.start();
    }

private:
    void say(const QString& line)
    {
        report_.write((line + QLatin1Char('\n')).toUtf8());
    }

    QWidget* main_window() { return shown_top_level("MainWindow"); }

    // True once the pause file exists (at once without a pause folder).
    bool paused_at(const QString& tag)
    {
        if (paused_tag_ != tag) {
            paused_tag_ = tag;
            say(QStringLiteral("pause ") + tag);
        }
        return !pause_dir_.isEmpty() && !QFileInfo::exists(QDir(pause_dir_).filePath(tag));
    }

    void fail(const QString& what)
    {
        say(QStringLiteral("error: ") + what);
        finish();
    }

    void finish()
    {
        tick_.stop();
        if (QWidget* window = main_window())
            QTimer::singleShot(0, window, &QWidget::close);
    }

    void next_step()
    {
        ++index_;
        phase_ = 0;
        clock_.restart();
    }

    void step()
    {
        QWidget* window = main_window();
        if (!window) {
            if (clock_.elapsed() > STEP_TIME_LIMIT_MS)
                fail(QStringLiteral("no main window"));
            return;
        }
        if (!started_) {
            if (paused_at(QStringLiteral("main")))
                return;
            started_ = true;
            clock_.restart();
        }
        if (index_ >= steps_.size()) {
            say(QStringLiteral("done"));
            tick_.stop();
            return;
        }
        if (clock_.elapsed() > STEP_TIME_LIMIT_MS) {
            fail(QStringLiteral("step \"%1\" did not end").arg(steps_[index_]));
            return;
        }
        const QString text = steps_[index_].trimmed();
        const QString verb = text.section(QLatin1Char(' '), 0, 0);
        const QString argument = text.section(QLatin1Char(' '), 1).trimmed();
        if (verb == QLatin1String("port"))
            choose_port(*window, argument);
        else if (verb == QLatin1String("read"))
            read(*window, argument);
        else if (verb == QLatin1String("export"))
            save_through(*window, QStringLiteral("Экспорт"), QStringLiteral("export"), argument);
        else if (verb == QLatin1String("report"))
            save_through(*window, QStringLiteral("Отчёт"), QStringLiteral("report"), argument);
        else if (verb == QLatin1String("about"))
            about(*window);
        else if (verb == QLatin1String("help"))
            help(*window);
        else if (verb == QLatin1String("summary"))
            summary(*window);
        else if (verb == QLatin1String("cuts"))
            cuts(*window);
        else if (verb == QLatin1String("close"))
            finish();
        else
            fail(QStringLiteral("unknown step \"%1\"").arg(text));
    }

    // Presses a button of the main window once no dialog is open and the
    // button is enabled; the step goes on to its phase 1.
    void press(QWidget& window, const QString& text)
    {
        QPushButton* target = button(&window, text);
        if (!target)
            return fail(QStringLiteral("no \"%1\"").arg(text));
        if (QApplication::activeModalWidget() || !target->isEnabled())
            return;
        click_later(target);
        phase_ = 1;
    }

    void choose_port(QWidget& window, const QString& name)
    {
        if (phase_ == 0)
            return press(window, QStringLiteral("Выбрать порт"));
        QWidget* dialog = shown_top_level("SelectPortDialog");
        if (phase_ == 1) {
            if (!dialog)
                return;
            auto* ports = dialog->findChild<QComboBox*>();
            QStringList items;
            for (int i = 0; ports && i < ports->count(); ++i)
                items << ports->itemText(i);
            say(QStringLiteral("ports ") + items.join(QLatin1Char('|')));
            if (!items.contains(name))
                return fail(QStringLiteral("port %1 is not listed").arg(name));
            ports->setCurrentText(name);
            phase_ = 2;
        }
        if (phase_ == 2) {
            if (paused_at(QStringLiteral("ports")))
                return;
            QPushButton* ok = dialog ? button(dialog, QStringLiteral("Ок")) : nullptr;
            if (!ok)
                return fail(QStringLiteral("no \"Ок\" in the port dialog"));
            click_later(ok);
            phase_ = 3;
            return;
        }
        if (dialog)
            return;
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->text() == QStringLiteral(": ") + name) {
                say(QStringLiteral("port ") + name);
                return next_step();
            }
        // The dialog is gone a moment before the window has taken the choice;
        // a window that never shows it ends the step at its time limit.
    }

    void read(QWidget& window, const QString& adresses)
    {
        if (phase_ == 0)
            return press(window, QStringLiteral("Считать"));
        if (phase_ == 1) {
            QWidget* dialog = shown_top_level("SelectMZOAdressDialog");
            if (!dialog)
                return;
            dialog->findChild<QLineEdit*>()->setText(adresses);
            click_later(button(dialog, QStringLiteral("Применить")));
            phase_ = 2;
            return;
        }
        if (answer_message_box())
            return fail(QStringLiteral("a message box instead of results"));
        // Each unit's own dialog closes by itself; the run ends with the results.
        QWidget* unit_dialog = shown_top_level("SuccessReadingSingleMZODialog");
        if (unit_dialog && unit_dialog != last_unit_dialog_)
            say(QStringLiteral("unit %1: %2").arg(unit_dialog->windowTitle(), label_texts(*unit_dialog)));
        last_unit_dialog_ = unit_dialog;
        QWidget* results = shown_top_level("SuccessReadingMultipleDialog");
        if (!results)
            return;
        if (phase_ == 2) {
            QStringList rows;
            if (auto* table = results->findChild<QAbstractItemView*>(); table && table->model()) {
                const QAbstractItemModel& model = *table->model();
                for (int row = 0; row < model.rowCount(); ++row) {
                    QStringList cells;
                    for (int column = 0; column < model.columnCount(); ++column)
                        cells << model.index(row, column).data().toString();
                    rows << cells.join(QLatin1Char(','));
                }
            }
            say(QStringLiteral("results %1: %2 [%3]")
                    .arg(results->windowTitle(), label_texts(*results), rows.join(QStringLiteral("; "))));
            say(QStringLiteral("cuts results: ") + cut_texts(*results, LastColumn::must_show_whole));
            phase_ = 3;
        }
        if (paused_at(QStringLiteral("results")))
            return;
        if (QPushButton* ok = button(results, QStringLiteral("Ок")))
            click_later(ok);
        else
            results->close();
        next_step();
    }

    static QString label_texts(const QWidget& parent)
    {
        QStringList texts;
        for (QLabel* label : parent.findChildren<QLabel*>())
            if (!label->text().trimmed().isEmpty())
                texts << label->text().simplified();
        return texts.join(QLatin1Char(' '));
    }

    // A button that asks for a file to save: "Экспорт" or "Отчёт"; `tag`
    // names the pause at Windows' native save dialog.
    void save_through(QWidget& window, const QString& button_text, [[maybe_unused]] const QString& tag,
                      const QString& path)
    {
        // "Экспорт" is enabled once the reading run has ended and shown its rows.
        if (phase_ == 0)
            return press(window, button_text);
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // (Behind a native dialog stands a Qt dialog that is not drawn.)
        if (dialog && phase_ == 1 && !dialog->testAttribute(Qt::WA_DontShowOnScreen)) {
            // Typed into the name field, as a user does: selectFile() leaves
            // a field that has the focus (it gets it once shown) as it is.
            auto* name_field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name_field)
                return fail(QStringLiteral("no file name field in the save dialog"));
            phase_ = 2;
            name_field->setText(QFileInfo(path).absoluteFilePath());
            // QFileDialog's own accept(), which checks the file, reached through QDialog.
            QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
            return;
        }
#ifdef Q_OS_WIN
        if (phase_ == 1 && !path.isEmpty()) {
            if (HWND native = native_file_dialog()) {
                if (paused_at(tag))
                    return;
                if (!save_in_native_file_dialog(native, QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())))
                    return fail(QStringLiteral("no file name field in Windows' save dialog"));
                phase_ = 2;
                return;
            }
        }
#endif
        if (answer_message_box())
            next_step();
    }

    static QString cut_texts(const QWidget& window, LastColumn last_column)
    {
        const QStringList cut = clipped_texts(window, last_column);
        return cut.isEmpty() ? QStringLiteral("none") : cut.join(QStringLiteral("; "));
    }

    void cuts(QWidget& window)
    {
        if (phase_ == 0) {
            say(QStringLiteral("cuts window at %1 dpi: %2")
                    .arg(window.logicalDpiY())
                    .arg(cut_texts(window, LastColumn::may_elide)));
            phase_ = 1;
        }
        if (paused_at(QStringLiteral("window")))
            return;
        next_step();
    }

    void summary(QWidget& window)
    {
        if (phase_ == 0)
            return press(window, QStringLiteral("Сводка"));
        QPushButton* toggle = button(&window, QStringLiteral("Сводка"));
        if (phase_ == 1) {
            if (!toggle || !toggle->isChecked())
                return;
            say(QStringLiteral("summary shown"));
            phase_ = 2;
        }
        if (paused_at(QStringLiteral("summary")))
            return;
        click_later(toggle);
        next_step();
    }

    void about(QWidget& window)
    {
        if (phase_ == 0) {
#ifdef Q_OS_WIN
            const auto hwnd = reinterpret_cast<HWND>(window.winId());
            HMENU menu = GetSystemMenu(hwnd, FALSE);
            UINT entry_id = 0;
            for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
                wchar_t text[128] = {};
                GetMenuStringW(menu, UINT(i), text, int(std::size(text)), MF_BYPOSITION);
                if (QString::fromWCharArray(text) == QStringLiteral("О программе"))
                    entry_id = GetMenuItemID(menu, i);
            }
            if (entry_id == 0)
                return fail(QStringLiteral("no \"О программе\" in the system menu"));
            say(QStringLiteral("system menu entry %1").arg(entry_id));
            PostMessageW(hwnd, WM_SYSCOMMAND, WPARAM(entry_id), 0);
            phase_ = 1;
#else
            Q_UNUSED(window);
            return fail(QStringLiteral("the system menu exists on Windows only"));
#endif
        }
        QWidget* dialog = shown_top_level("AboutProgramDialog");
        if (!dialog)
            return;
        if (phase_ == 1) {
            say(QStringLiteral("about ") + dialog->windowTitle());
            phase_ = 2;
        }
        if (paused_at(QStringLiteral("about")))
            return;
        dialog->close();
        next_step();
    }

    void help(QWidget& window)
    {
        if (phase_ == 0) {
#ifdef Q_OS_WIN
            // As the keyboard gives it: through the window procedure, so that
            // the shortcut is found as for a real key press.
            window.activateWindow();
            const auto hwnd = reinterpret_cast<HWND>(window.winId());
            const UINT scan_code = MapVirtualKeyW(VK_F1, MAPVK_VK_TO_VSC);
            PostMessageW(hwnd, WM_KEYDOWN, VK_F1, LPARAM(1 | (scan_code << 16)));
            PostMessageW(hwnd, WM_KEYUP, VK_F1, LPARAM(1 | (scan_code << 16) | (3u << 30)));
            phase_ = 1;
#else
            Q_UNUSED(window);
            return fail(QStringLiteral("the key is sent as a Windows message only"));
#endif
        }
        QWidget* dialog = shown_top_level("HelpDialog");
        if (!dialog)
            return;
        if (phase_ == 1) {
            auto* browser = dialog->findChild<QTextBrowser*>();
            if (!browser)
                return fail(QStringLiteral("the help window shows no text"));
            QTextDocument* document = browser->document();
            int pictures = 0;
            int loaded = 0;
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QTextCharFormat format = it.fragment().charFormat();
                    if (!format.isImageFormat())
                        continue;
                    ++pictures;
                    const QVariant image =
                        document->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
                    if (image.isValid() && !image.isNull())
                        ++loaded;
                }
            say(QStringLiteral("help %1: %2; pictures %3 of %4")
                    .arg(dialog->windowTitle(), document->begin().text())
                    .arg(loaded)
                    .arg(pictures));
            phase_ = 2;
        }
        if (paused_at(QStringLiteral("help")))
            return;
        dialog->close();
        next_step();
    }

    // Reports and closes a message box; true when there was one.
    bool answer_message_box()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return false;
        say(QStringLiteral("box %1: %2").arg(box->windowTitle(), box->text().simplified()));
        box->close();
        return true;
    }

    QStringList steps_;
    int index_ = 0;
    int phase_ = 0;
    bool started_ = false;
    QWidget* last_unit_dialog_ = nullptr;
    QString paused_tag_;
    QString pause_dir_;
    QFile report_;
    QTimer tick_;
    QElapsedTimer clock_;
};

}  // namespace

QObject* StandInPlugin::create(const QString& key, const QString&)
{
    return key.compare(QLatin1String("mzostandin"), Qt::CaseInsensitive) == 0 ? new StandIn : nullptr;
}
