// Address entry: parsing the typed text, what the validator lets through,
// the refusals with their boxes and records, and the accepted list.
#include "dialog_fixture.h"
#include "fakes.h"

#include "core/adresses.h"
#include "support/modal_helpers.h"
#include "ui/dialogs/select_mzo_adress_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegExpValidator>

#include <optional>

namespace {

QList<int> range(int first, int last)
{
    QList<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers << n;
    return numbers;
}

std::string as_text(const QList<int>& numbers)
{
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    return "[" + parts.join(", ").toStdString() + "]";
}

class AdressDialogTest : public DialogTest {
protected:
    RecordingStarter starter;
    SelectMZOAdressDialog dialog{starter};
};

TEST_F(AdressDialogTest, ParsesListsAndRangesAsTheWorkedExamplesShow)
{
    const std::pair<QString, QList<int>> cases[] = {
        {"1, 3, 7, 9-13", {1, 3, 7, 9, 10, 11, 12, 13}},
        {"1,3", {13}},
        {"1, 3", {1, 3}},
        {"13-9", range(9, 13)},
        {"9 - 13", {9, 13}},
        {"1-3-7", range(1, 7)},
        {"-5", {5}},
        {"5-", {5}},
        {"3 3 1", {1, 3}},
        {"007", {7}},
        {"00000000000000000007", {7}},
        {"+5", {5}},
        {"38-40", {38, 39, 40}},
        {"1,0-4,0", range(10, 40)},
        {"", {}},
        {",", {}},
        {"   ", {}},
        {"- -- ,-,", {}},
        {"0", {0}},
        // A range past 40 lists up to 41 and its upper end, never all of it.
        {"39-1000", {39, 40, 41, 1000}},
        {"2147483647-1", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                          24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 2147483647}},
        // Digits too large for a number: the largest one, refused as out of range.
        {"2147483648", {2147483647}},
        {"9,999,999,999", {2147483647}},
        {"38-99999999999", {38, 39, 40, 41, 2147483647}},
    };
    for (const auto& [text, expected] : cases) {
        dialog.adresses->setText(text);
        ASSERT_EQ(dialog.adresses->text(), text) << "the validator refused it";
        EXPECT_EQ(as_text(dialog.get_selected_adresses()), as_text(expected)) << text.toStdString();
    }

    // Pieces that give no address.
    const std::pair<QString, QString> bad[] = {
        {"1/3", "1/3"}, {"1.3", "1.3"}, {"(5)", "(5)"}, {"1, 2/", "2/"}, {"+", "+"}, {"5+1", "5+1"},
        {"1-3/4", "1-3/4"},
    };
    for (const auto& [text, piece] : bad) {
        dialog.adresses->setText(text);
        try {
            dialog.get_selected_adresses();
            ADD_FAILURE() << text.toStdString() << " gave addresses";
        } catch (const IncorrectAdressTextException& error) {
            EXPECT_EQ(error.piece, piece);
        }
    }
}

TEST_F(AdressDialogTest, ValidatorLetsThroughDigitsAndEverythingFromSpaceToSlash)
{
    EXPECT_EQ(dialog.adresses_validator->regExp().pattern(), QStringLiteral("[0-9,/- ]*"));
    EXPECT_EQ(dialog.adresses_validator->regExp().patternSyntax(), QRegExp::RegExp);
    EXPECT_EQ(dialog.adresses->validator(), dialog.adresses_validator);

    QString all_from_space_to_slash;
    for (char c = ' '; c <= '/'; ++c)
        all_from_space_to_slash += QLatin1Char(c);
    for (const QString& typed : {QStringLiteral("1, 3, 7, 9-13"), QStringLiteral("0123456789"),
                                 all_from_space_to_slash}) {
        int pos = 0;
        QString text = typed;
        EXPECT_EQ(dialog.adresses_validator->validate(text, pos), QValidator::Acceptable) << typed.toStdString();
    }
    for (const char* refused : {"a", ":", ";", "0x1", "\t", "1\n", "5_", "1;3", "№", "٣", "１"}) {
        int pos = 0;
        QString text = QString::fromUtf8(refused);
        EXPECT_EQ(dialog.adresses_validator->validate(text, pos), QValidator::Invalid) << refused;
    }

    // Typing: refused characters never reach the text.
    dialog.adresses->clear();
    QTest::keyClicks(dialog.adresses, QStringLiteral("1a;2/3 (x)"));
    EXPECT_EQ(dialog.adresses->text(), QStringLiteral("12/3 ()"));
}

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
        const int records_before = log_records().size();
        SeenBox seen;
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
        EXPECT_EQ(log_records().mid(records_before), QStringList{c.record});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.adresses->text(), c.text);
        EXPECT_TRUE(starter.calls.isEmpty());
    }
}

TEST_F(AdressDialogTest, AcceptedListStartsTheRunAfterTheDialogHasClosed)
{
    const std::pair<QString, QList<int>> cases[] = {
        {"1", {1}}, {"40", {40}}, {"1, 3, 7, 9-13", {1, 3, 7, 9, 10, 11, 12, 13}}, {"40-1", range(1, 40)}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        RecordingStarter window;
        SelectMZOAdressDialog entry(window);
        std::optional<bool> visible_at_start;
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
        SelectMZOAdressDialog entry(window);
        show_active(entry);
        entry.adresses->setFocus();
        QTest::keyClicks(entry.adresses, QStringLiteral("2-3"));
        QTest::keyClick(entry.adresses, Qt::Key_Return);
        ASSERT_EQ(window.calls.size(), 1);
        EXPECT_EQ(as_text(window.calls[0]), as_text({2, 3}));
    }

    // "Отмена" closes without starting anything.
    show_active(dialog);
    dialog.adresses->setText(QStringLiteral("1"));
    QTest::mouseClick(dialog.btn_cancel, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(starter.calls.isEmpty());
}

TEST_F(AdressDialogTest, HintShowsThePictureAndHowToWriteAddresses)
{
    EXPECT_FALSE(dialog.label_hint->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(dialog.label_hint->toolTip(),
              QStringLiteral("Введите адреса через запятую или укажите диапазон (1, 3, 7, 9-13)"));
}

}  // namespace
