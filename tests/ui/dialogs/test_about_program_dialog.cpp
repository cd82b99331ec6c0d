// The About dialog: its six lines, their alignment, the picture, and the
// link that goes to the system's web browser; a test build's line in place
// of the contacts.
#include "dialog_fixture.h"
#include "fakes.h"

#include "ui/dialogs/about_program_dialog.h"
#include "ui/dialogs/about_settings.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

namespace {

class AboutProgramDialogTest : public DialogTest {};

const MakerContacts GIVEN{QStringLiteral("https://maker.example"), QStringLiteral("help@maker.example"),
                          QStringLiteral("+7 495 123-45-67"), true};

// The lines of the dialog that are not hidden, top to bottom.
QList<QLabel*> shown_lines(const AboutProgramDialog& dialog)
{
    QList<QLabel*> lines;
    for (int i = 0; i < dialog.layout()->count(); ++i) {
        auto line = qobject_cast<QLabel*>(dialog.layout()->itemAt(i)->widget());
        if (line && !line->isHidden())
            lines << line;
    }
    return lines;
}

// What a rich text shows, non-breaking spaces as spaces.
QString visible_text(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText().replace(QChar(0x00A0), QLatin1Char(' '));
}

// The shown text of the links in a rich text.
QString link_text(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    QString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                text += it.fragment().text();
    return text.replace(QChar(0x00A0), QLatin1Char(' '));
}

TEST_F(AboutProgramDialogTest, SixLinesWithTheirAlignment)
{
    AboutProgramDialog dialog(GIVEN);
    const QList<QLabel*> lines = {dialog.label_picture, dialog.label_description, dialog.label_version,
                                  dialog.label_site,    dialog.label_support,     dialog.label_phone};
    EXPECT_EQ(shown_lines(dialog), lines);

    const QPixmap picture = dialog.label_picture->pixmap(Qt::ReturnByValue);
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QPixmap(QStringLiteral("logo/varden-main.png")).size());
    EXPECT_EQ(dialog.label_description->text(), QStringLiteral("Описание: программа для чтения журнала МЗО-И"));
    EXPECT_EQ(dialog.label_version->text(), QStringLiteral("Версия: 1.0"));
    EXPECT_EQ(visible_text(dialog.label_site->text()), QStringLiteral("Сайт компании:  https://maker.example "));
    EXPECT_EQ(link_text(dialog.label_site->text()), QStringLiteral(" https://maker.example "));
    EXPECT_EQ(dialog.label_support->text(), QStringLiteral("Техническая поддержка: help@maker.example"));
    EXPECT_EQ(dialog.label_phone->text(), QStringLiteral("Телефон офиса: +7 495 123-45-67"));

    for (QLabel* line : lines) {
        const Qt::Alignment expected =
            line == dialog.label_support ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::Alignment(Qt::AlignCenter);
        EXPECT_EQ(line->alignment(), expected) << line->objectName().toStdString();
    }
}

// A test build (its contacts left at the placeholders): one line says so
// in place of the contacts, which are not shown.
TEST_F(AboutProgramDialogTest, ATestBuildSaysSoInPlaceOfTheContacts)
{
    const MakerContacts placeholders{QStringLiteral("https://example.com"), QStringLiteral("support@example.com"),
                                     QStringLiteral("+7 000 000-00-00"), false};
    AboutProgramDialog dialog(placeholders);
    EXPECT_EQ(shown_lines(dialog), (QList<QLabel*>{dialog.label_picture, dialog.label_description,
                                                   dialog.label_version, dialog.label_test_build}));
    EXPECT_EQ(dialog.label_version->text(), QStringLiteral("Версия: 1.0"));
    EXPECT_EQ(dialog.label_test_build->text(),
              QStringLiteral("Тестовая сборка: контакты технической поддержки не указаны"));
    EXPECT_EQ(dialog.label_test_build->alignment(), Qt::Alignment(Qt::AlignCenter));
    EXPECT_TRUE(dialog.label_test_build->wordWrap());
}

// This build's own dialog: a test build exactly when a contact was left
// empty or at its placeholder (README's table of the cache variables).
TEST_F(AboutProgramDialogTest, TheBuildsOwnContactsDecideWhetherItIsATestBuild)
{
    const MakerContacts built = built_maker_contacts();
    EXPECT_EQ(built.site, MAKER_SITE);
    EXPECT_EQ(built.support_email, SUPPORT_EMAIL);
    EXPECT_EQ(built.office_phone, OFFICE_PHONE);
    const bool placeholders = MAKER_SITE.isEmpty() || MAKER_SITE == QStringLiteral("https://example.com") ||
                              SUPPORT_EMAIL.isEmpty() || SUPPORT_EMAIL == QStringLiteral("support@example.com") ||
                              OFFICE_PHONE.isEmpty() || OFFICE_PHONE == QStringLiteral("+7 000 000-00-00");
    EXPECT_EQ(built.given, !placeholders);
    AboutProgramDialog dialog;
    EXPECT_EQ(dialog.label_test_build->isHidden(), built.given);
    EXPECT_EQ(dialog.label_support->isHidden(), !built.given);
}

TEST_F(AboutProgramDialogTest, LinkOpensTheSiteInTheBrowser)
{
    AboutProgramDialog dialog(GIVEN);
    EXPECT_TRUE(dialog.label_site->openExternalLinks());
    EXPECT_EQ(dialog.label_site->textFormat(), Qt::RichText);

    BrowserStandIn browser;
    const QString scheme = QUrl(GIVEN.site).scheme();
    QDesktopServices::setUrlHandler(scheme, &browser, "open");
    show_active(dialog);
    // Click along the line until the link is hit; other clicks do nothing.
    QLabel* line = dialog.label_site;
    for (int x = 0; x < line->width() && browser.opened.isEmpty(); x += 3)
        QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(x, line->height() / 2));
    QDesktopServices::unsetUrlHandler(scheme);

    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0], QUrl(GIVEN.site));
}

TEST_F(AboutProgramDialogTest, WithoutThePictureTheFirstLineIsEmpty)
{
    ASSERT_TRUE(QFile::remove(QStringLiteral("logo/varden-main.png")));
    AboutProgramDialog dialog;
    EXPECT_TRUE(dialog.label_picture->pixmap(Qt::ReturnByValue).isNull());
}

}  // namespace
