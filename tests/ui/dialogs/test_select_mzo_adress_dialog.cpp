// Address entry: the typed text handed to the parser, what the validator
// lets through, the refusals with their boxes and records, and the accepted
// list.
#include "dialog_fixture.h"
#include "fakes.h"

#include "app/line_scan.h"
#include "core/adresses.h"
#include "support/address_lists.h"
#include "support/modal_helpers.h"
#include "ui/dialogs/select_mzo_adress_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegExpValidator>

#include <optional>

namespace {

// The starter and the line scan are declared ahead of the dialog because its initializer takes
// both: members are built in declaration order and destroyed in reverse, so the dialog is gone
// before either of them.
class AdressDialogTest : public DialogTest {
protected:
    RecordingStarter starter;
    LineScanController line_scan;
    SelectMZOAdressDialog dialog{starter, line_scan};
};

// The parsing itself is the address reader's (tests/core/test_adresses.cpp);
// here the dialog hands it the line edit's text.
TEST_F(AdressDialogTest, SelectedAdressesAreTheTypedTextParsed)
{
    // Spaces decide how the text splits. "1,3" has no space after the comma and reads as the
    // single address 13, while "9 - 13" gives the two addresses 9 and 13; only "9-13" written
    // without spaces expands to the five addresses 9 to 13.
    const std::pair<QString, QList<int>> cases[] = {
        {"1, 3, 7, 9-13", {1, 3, 7, 9, 10, 11, 12, 13}}, {"1,3", {13}}, {"9 - 13", {9, 13}}, {"", {}}};
    for (const auto& [text, expected] : cases) {
        dialog.adresses->setText(text);
        ASSERT_EQ(dialog.adresses->text(), text) << "the validator refused it";
        EXPECT_EQ(as_text(dialog.get_selected_adresses()), as_text(expected)) << text.toStdString();
    }
    // The slash passes the validator, so it is the parser that has to reject it. The exception
    // names only the offending piece, "2/", and not the valid "1" before it.
    dialog.adresses->setText(QStringLiteral("1, 2/"));
    try {
        dialog.get_selected_adresses();
        ADD_FAILURE() << "2/ gave addresses";
    } catch (const IncorrectAdressTextException& error) {
        EXPECT_EQ(error.piece, QStringLiteral("2/"));
    }
}

TEST_F(AdressDialogTest, ValidatorLetsThroughDigitsAndEverythingFromSpaceToSlash)
{
    // Between the slash and the space the hyphen forms a range instead of standing for itself,
    // which is why characters such as "(" or "+" are accepted along with the comma and the hyphen.
    EXPECT_EQ(dialog.adresses_validator->regExp().pattern(), QStringLiteral("[0-9,/- ]*"));
    EXPECT_EQ(dialog.adresses_validator->regExp().patternSyntax(), QRegExp::RegExp);
    EXPECT_EQ(dialog.adresses->validator(), dialog.adresses_validator);

    QString all_from_space_to_slash;
    // Builds the sixteen characters from 0x20 (space) to 0x2F (slash), so both ends of the range
    // and everything between them are tried in one string.
    for (char c = ' '; c <= '/'; ++c)
        all_from_space_to_slash += QLatin1Char(c);
    for (const QString& typed : {QStringLiteral("1, 3, 7, 9-13"), QStringLiteral("0123456789"),
                                 all_from_space_to_slash}) {
        int pos = 0;
        QString text = typed;
        EXPECT_EQ(dialog.adresses_validator->validate(text, pos), QValidator::Acceptable) << typed.toStdString();
    }
    // ":" directly follows "9" in ASCII, so it checks the upper edge of the digits. The last two
    // entries are an Arabic-Indic and a full-width digit: only ASCII digits count. "1\n" and "1;3"
    // show that one bad character spoils an otherwise good text.
    for (const char* refused : {"a", ":", ";", "0x1", "\t", "1\n", "5_", "1;3", "№", "٣", "１"}) {
        int pos = 0;
        QString text = QString::fromUtf8(refused);
        EXPECT_EQ(dialog.adresses_validator->validate(text, pos), QValidator::Invalid) << refused;
    }

    // Typing: refused characters never reach the text.
    dialog.adresses->clear();
    // Keys are refused one by one, so the rest of the input survives: "a", ";" and "x" drop out,
    // while the slash, the space and the brackets stay.
    QTest::keyClicks(dialog.adresses, QStringLiteral("1a;2/3 (x)"));
    EXPECT_EQ(dialog.adresses->text(), QStringLiteral("12/3 ()"));
}

// What the modal handler saw during one click. The defaults describe a box that never appeared, so
// a missing box fails the checks on count, title and parent.
struct SeenBox {
    int count = 0;
    QString title;
    QString text;
    QWidget* parent = nullptr;
    bool dialog_visible = false;
};

TEST_F(AdressDialogTest, RefusalsShowTheirBoxOverTheDialogAndKeepItOpen)
{
    const QString range_record = QStringLiteral("[WARNING] - Ошибка, адрес МЗО-И должен быть в диапазоне от 1 до 40");
    const QString range_box = QStringLiteral("Адрес МЗО-И должен быть в диапазоне от 1 до 40");
    const QString hint = QStringLiteral("Введите адреса через запятую или укажите диапазон (1, 3, 7, 9-13)");
    struct Case {
        QString text;
        QString record;
        QString box;
    };
    // The text " , " holds no address and is refused like an empty one. A range is refused whole
    // even if part of it fits, as with "39-41". 99999999999 does not fit a 32-bit int, yet must be
    // reported as out of range, not as text that is no address.
    const Case cases[] = {
        {"", "[WARNING] - При старте чтения журнала передан пустой список адресов МЗО-И",
         "Не указаны адреса МЗО-И для чтения"},
        {" , ", "[WARNING] - При старте чтения журнала передан пустой список адресов МЗО-И",
         "Не указаны адреса МЗО-И для чтения"},
        {"0", range_record, range_box},
        {"41", range_record, range_box},
        {"39-41", range_record, range_box},
        {"1-1000", range_record, range_box},
        {"1-2000000000", range_record, range_box},
        {"3, 1/3", "[WARNING] - Ошибка, текст «1/3» не является адресом МЗО-И", "«1/3» не является адресом МЗО-И. " + hint},
        {"(5)", "[WARNING] - Ошибка, текст «(5)» не является адресом МЗО-И", "«(5)» не является адресом МЗО-И. " + hint},
        {"99999999999", range_record, range_box},
        {"1-99999999999", range_record, range_box},
    };
    show_active(dialog);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        dialog.adresses->setText(c.text);
        // Records pile up over the cases, so the count before the click marks where this case's
        // own records begin.
        const int records_before = log_records().size();
        SeenBox seen;
        // Registered before the click so that it can act while the box is open. Count and parent
        // are noted for whatever modal widget turns up, but only a message box is read and
        // dismissed with Ok.
        when_modal_appears([&](QWidget* widget) {
            ++seen.count;
            seen.parent = widget->parentWidget();
            if (auto box = qobject_cast<QMessageBox*>(widget)) {
                seen.title = box->windowTitle();
                seen.text = box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        QTest::mouseClick(dialog.btn_apply, Qt::LeftButton);

        EXPECT_EQ(seen.count, 1);
        EXPECT_EQ(seen.title, QStringLiteral("Ошибка"));
        EXPECT_EQ(seen.text, c.box);
        EXPECT_EQ(seen.parent, &dialog);
        // Comparing whole lists also catches a second record or a missing one, not just a wrong
        // text.
        EXPECT_EQ(log_records().mid(records_before), QStringList{c.record});
        EXPECT_TRUE(dialog.isVisible());
        // The typed text must survive the refusal, so that the user can correct it instead of
        // typing it again.
        EXPECT_EQ(dialog.adresses->text(), c.text);
        EXPECT_TRUE(starter.calls.isEmpty());
    }
}

TEST_F(AdressDialogTest, AcceptedListStartsTheRunAfterTheDialogHasClosed)
{
    // Both limits, 1 and 40, are valid addresses, and a range written backwards, "40-1", gives the
    // same forty addresses as 1 to 40.
    const std::pair<QString, QList<int>> cases[] = {
        {"1", {1}}, {"40", {40}}, {"1, 3, 7, 9-13", {1, 3, 7, 9, 10, 11, 12, 13}}, {"40-1", range(1, 40)}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        RecordingStarter window;
        SelectMZOAdressDialog entry(window, line_scan);
        // Stays empty if the start callback never runs, which keeps that case apart from a dialog
        // that was still visible (true) or already closed (false) at the start.
        std::optional<bool> visible_at_start;
        // Reads the visibility at the very moment of the start; checking after the click alone
        // could not tell whether the dialog closed before or after the run began.
        window.on_start = [&] { visible_at_start = entry.isVisible(); };
        show_active(entry);
        entry.adresses->setText(text);
        QTest::mouseClick(entry.btn_apply, Qt::LeftButton);

        ASSERT_EQ(window.calls.size(), 1);
        EXPECT_EQ(as_text(window.calls[0]), as_text(expected));
        EXPECT_EQ(visible_at_start, std::optional<bool>(false));
        EXPECT_FALSE(entry.isVisible());
    }

    // Enter in the line edit applies the typed addresses.
    {
        RecordingStarter window;
        SelectMZOAdressDialog entry(window, line_scan);
        show_active(entry);
        // The Return key has to arrive at the line edit itself, as the user's would right after
        // typing.
        entry.adresses->setFocus();
        QTest::keyClicks(entry.adresses, QStringLiteral("2-3"));
        QTest::keyClick(entry.adresses, Qt::Key_Return);
        ASSERT_EQ(window.calls.size(), 1);
        EXPECT_EQ(as_text(window.calls[0]), as_text({2, 3}));
        EXPECT_EQ(window.added_to_read, QList<bool>{false}) << "«Добавить к прочитанному» is off by default";
    }

    // «Добавить к прочитанному» goes with the addresses.
    {
        RecordingStarter window;
        SelectMZOAdressDialog entry(window, line_scan);
        show_active(entry);
        entry.adresses->setText(QStringLiteral("6"));
        entry.checkbox_add_to_read->setChecked(true);
        QTest::mouseClick(entry.btn_apply, Qt::LeftButton);
        EXPECT_EQ(window.added_to_read, QList<bool>{true});
    }

    // "Отмена" closes without starting anything.
    show_active(dialog);
    // "1" is accepted in the cases above, so the absence of a start here is due to "Отмена" and
    // not to a refused text.
    dialog.adresses->setText(QStringLiteral("1"));
    QTest::mouseClick(dialog.btn_cancel, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(starter.calls.isEmpty());
}

TEST_F(AdressDialogTest, HintShowsThePictureAndHowToWriteAddresses)
{
    // Asking for the pixmap by value yields a null pixmap when the label has none, so this fails
    // if the picture did not load.
    EXPECT_FALSE(dialog.label_hint->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(dialog.label_hint->toolTip(),
              QStringLiteral("Введите адреса через запятую или укажите диапазон (1, 3, 7, 9-13)"));
}

}  // namespace
