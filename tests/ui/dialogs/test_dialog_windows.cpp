// Every dialog as built: a window of its own, modal, titled, iconed, sized,
// with its texts; and which of them the Esc key closes.
#include "dialog_fixture.h"
#include "fakes.h"

#include "app/line_scan.h"

#include "store/crud.h"
#include "support/clipped_texts.h"
#include "support/store_fixture.h"
#include "ui/dialogs/about_program_dialog.h"
#include "ui/dialogs/canceling_mzo_reading_dialog.h"
#include "ui/dialogs/downloading_message_dialog.h"
#include "ui/dialogs/reading_progress_dialog.h"
#include "ui/dialogs/select_mzo_adress_dialog.h"
#include "ui/dialogs/select_port_dialog.h"
#include "ui/dialogs/success_reading_multiple_dialog.h"
#include "ui/dialogs/success_reading_single_mzo_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Checks the program's dialogs against one table of expectations. Each test but the last loops
// over cases(), where a row pairs a factory with the title, size, texts and Esc behaviour expected
// of the dialog it makes. The loops build a new dialog for every row, so nothing done to one
// dialog carries over to the next; only the fixture's members are shared within a test. The last
// test builds three dialogs by hand, because it rewrites their texts after they are shown. A new
// dialog needs a row here to be covered by the loops.
struct DialogCase {
    const char* name;
    // A factory and not a finished dialog, so that a test can change the surroundings first, as
    // the one that removes the logo file does.
    std::function<std::unique_ptr<QDialog>()> make;
    QString title;
    QSize fixed_size;  // height -1: only the width is fixed; invalid: none
    // objectName -> text of that label or button
    std::map<QString, QString> texts;
    // False also puts the dialog through the stricter checks of the Esc test: other keys, a close
    // from the system and a close from code.
    bool esc_closes;
};

class DialogWindows : public DialogTest {
protected:
    // The lambdas that need the fixture's members capture this, so the rows must not outlive the
    // test. The texts need not name every widget of a dialog: only those listed are compared.
    std::vector<DialogCase> cases()
    {
        return {
            {"SelectPortDialog", [this] { return std::make_unique<SelectPortDialog>(store); },
             "Выбор порта", {200, 200},
             {{"checkbox_remember_port", "Запомнить порт"}, {"btn_ok", "Ок"}}, true},
            {"SelectMZOAdressDialog", [this] { return std::make_unique<SelectMZOAdressDialog>(starter, line_scan); },
             "Выбор адреса МЗО-И", {},
             {{"label_select_adress", "Выбор адреса МЗО-И"}, {"label_hint", ""}, {"adresses", ""},
              {"btn_find", "Найти"}, {"btn_stop_scan", "Прервать поиск"},
              {"btn_traffic", "Обмен с устройствами"}, {"btn_cancel", "Отмена"}, {"btn_apply", "Применить"}},
             true},
            {"ReadingProgressDialog", [this] { return std::make_unique<ReadingProgressDialog>(progress_parent); },
             "Чтение событий", {400, 200},
             {{"label_mzo_adress", "Адрес МЗО-И:"}, {"label_time_passed", "   Прошло:"},
              {"time_passed", "   00:00:00"}, {"label_time_left", "Осталось:   "},
              {"time_left", "00:00:00   "}, {"btn_cancel", "Отмена"}},
             false},
            {"SuccessReadingSingleMZODialog", [] { return std::make_unique<SuccessReadingSingleMZODialog>(); },
             "", {200, 150},
             {{"label_number_of_log_entries", "Записей:    "}, {"label_time_passed", "Время:    "},
              {"btn_ok", "Ок"}},
             true},
            {"SuccessReadingMultipleDialog", [] { return std::make_unique<SuccessReadingMultipleDialog>(); },
             "Результаты чтения МЗО-И", {370, -1},
             {{"label_count_of_logs_statistic", "Итого записей:"},
              {"label_final_loading_time", "Общее время чтения:"}, {"btn_ok", "Ок"}},
             true},
            {"DownloadingMessageDialog",
             [] { return std::make_unique<DownloadingMessageDialog>("Подождите, идет чтение новых событий"); },
             "Загрузка", {260, 100}, {{"label_progress", "Подождите, идет чтение новых событий"}}, false},
            {"CancelingMZOReadingDialog",
             [] { return std::make_unique<CancelingMZOReadingDialog>("Подождите, идет отмена чтения..."); },
             "Отмена чтения", {260, 100}, {{"label_progress", "Подождите, идет отмена чтения..."}}, false},
            {"AboutProgramDialog", [] { return std::make_unique<AboutProgramDialog>(); }, "О программе",
             {270, 280}, {{"label_version", "Версия: 1.0"}}, true},
        };
    }

    // The factories hand these members to the dialogs. The dialogs are locals of the test bodies,
    // so they are destroyed before the members are.
    Session store = open_store();
    RecordingStarter starter;
    LineScanController line_scan;
    // Records in steps what the progress dialog asks of its parent; the Esc test expects the list
    // to stay empty.
    RecordingProgressParent progress_parent;
};

QString widget_text(QWidget* widget)
{
    if (auto label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    // Matches no text in the table, so a named widget of another kind fails the comparison.
    return QStringLiteral("<no text>");
}

TEST_F(DialogWindows, WindowsOfTheirOwnWithTitlesSizesAndTexts)
{
    for (const DialogCase& c : cases()) {
        // Adds the dialog's name to a failure's message, since the checks below are the same lines
        // for every row.
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        EXPECT_EQ(dialog->parentWidget(), nullptr);
        EXPECT_TRUE(dialog->isWindow());
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(dialog->windowTitle(), c.title);
        EXPECT_FALSE(dialog->windowIcon().isNull());
        // The cast gives null for a missing layout as well as for one of another kind.
        EXPECT_TRUE(qobject_cast<QVBoxLayout*>(dialog->layout()));

        // A fixed size: the stated one, or larger where the font needs more.
        if (c.fixed_size.isValid()) {
            // Equal minimum and maximum are what makes a size fixed. {200, 200} comes here and
            // passes at 200 x 200 or, say, at 230 x 210.
            EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
            EXPECT_GE(dialog->minimumWidth(), c.fixed_size.width());
            EXPECT_GE(dialog->minimumHeight(), c.fixed_size.height());
        } else if (c.fixed_size.width() > 0) {
            // {370, -1} comes here: the negative height makes the size invalid, while the width is
            // still above 0. The height must stay free to grow.
            EXPECT_EQ(dialog->minimumWidth(), dialog->maximumWidth());
            EXPECT_GE(dialog->minimumWidth(), c.fixed_size.width());
            EXPECT_EQ(dialog->maximumHeight(), QWIDGETSIZE_MAX);
        } else {
            // An empty {} is a QSize of -1 x -1 and comes here; the dialog may be resized without
            // an upper limit.
            EXPECT_EQ(dialog->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        }

        // A title bar without minimise, maximise or help; the About dialog
        // alone offers a close button.
        const Qt::WindowFlags flags = dialog->windowFlags();
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        // Fails if even one of these flags is set.
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                              | Qt::WindowContextHelpButtonHint | Qt::CustomizeWindowHint));
        // Compares two booleans, so it fails both when the About dialog lacks the button and when
        // another dialog has it. The title picks out the dialog: a change to it must be made here
        // too.
        EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), c.title == QStringLiteral("О программе"));

        for (const auto& [name, text] : c.texts) {
            auto widget = dialog->findChild<QWidget*>(name);
            // A missing widget ends the whole test, so the rows after it are not checked in that
            // run.
            ASSERT_NE(widget, nullptr) << name.toStdString();
            EXPECT_EQ(widget_text(widget), text) << name.toStdString();
        }
    }
}

TEST_F(DialogWindows, WithoutTheLogoFileNoIcon)
{
    // Must come before the factories run. The assertion also shows that the file was there,
    // without which the test would prove nothing.
    ASSERT_TRUE(QFile::remove(QStringLiteral("logo/varden-logo.png")));
    for (const DialogCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // A window without an icon of its own reports the application's, so null here means that
        // neither is set.
        EXPECT_TRUE(c.make()->windowIcon().isNull());
    }
}

// The progress, waiting and cancelling dialogs end only when the window
// closes them: no key closes them, nor a close asked for by the system.
// The result, entry and About dialogs close on Esc.
TEST_F(DialogWindows, EscClosesOnlyTheDialogsTheUserMayClose)
{
    for (const DialogCase& c : cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        show_active(*dialog);
        press_key(*dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog->isVisible(), !c.esc_closes);
        if (c.esc_closes)
            continue;

        // Return and Enter can press a dialog's default button, which in the progress dialog could
        // be its cancel.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Q, Qt::Key_F4})
            QTest::keyClick(dialog.get(), key);
        EXPECT_TRUE(dialog->isVisible());
        // Asks the native window to close, a different route from the QWidget::close() further
        // down. Pending events are then processed, so that a close still in the queue would show.
        dialog->windowHandle()->close();
        QApplication::processEvents();
        EXPECT_TRUE(dialog->isVisible()) << "closed by the system";
        EXPECT_EQ(progress_parent.steps, QStringList()) << "a key ran the progress dialog's cancel";

        // The counterpart of the refusals above: a dialog that ignored this call too could not be
        // ended by the program in this way.
        dialog->close();
        EXPECT_FALSE(dialog->isVisible()) << "closing from code must go through";
    }
}

// The window rewrites the texts of a shown dialog (the unit's address, the
// counts, the times): the dialog grows with them instead of cutting them.
TEST_F(DialogWindows, RewrittenTextsShowWhole)
{
    ReadingProgressDialog progress(progress_parent);
    SuccessReadingSingleMZODialog result;
    result.setWindowTitle(QStringLiteral("Чтение прекращено"));
    DownloadingMessageDialog waiting(QStringLiteral("Подождите, идет загрузка данных из файла"));
    // The list's type is spelled out because pointers to three different classes give no common
    // type to deduce.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&progress, &result, &waiting})
        show_active(*dialog);

    // The texts change only after the dialogs are shown, so the layout has to adapt to them on
    // screen.
    progress.label_mzo_adress->setText(QStringLiteral("Адрес МЗО-И: 40"));
    progress.progressbar->setValue(100);
    progress.time_passed->setText(QStringLiteral("   1 д. 23:59:59"));
    progress.time_left->setText(QStringLiteral("1 д. 23:59:59   "));
    result.label_number_of_log_entries->setText(QStringLiteral("Вычитано:    65535 из 65535 "));
    result.label_time_passed->setText(QStringLiteral("Время:    1 д. 23:59:59"));
    // Layout changes are handled through posted events; without this the check below could measure
    // the old geometry.
    QApplication::processEvents();

    for (QDialog* dialog : std::initializer_list<QDialog*>{&progress, &result, &waiting}) {
        SCOPED_TRACE(dialog->metaObject()->className());
        // An empty list means that no text is cut off. The waiting dialog is checked with the text
        // from its constructor.
        EXPECT_EQ(clipped_texts(*dialog), QStringList());
    }
    // The longest texts still fit the stated sizes' width or widen the dialog.
    EXPECT_GE(progress.width(), 400);
    // 200 is this dialog's width in cases(), as 400 is the progress dialog's: change them
    // together.
    EXPECT_GE(result.width(), 200);
}

}  // namespace
