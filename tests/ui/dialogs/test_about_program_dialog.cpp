// The About dialog: its six lines, their alignment, the picture, and the
// link that goes to the system's web browser.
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
    AboutProgramDialog dialog;
    const QList<QLabel*> lines = {dialog.label_picture, dialog.label_description, dialog.label_version,
                                  dialog.label_site,    dialog.label_support,     dialog.label_phone};
    ASSERT_EQ(dialog.layout()->count(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(dialog.layout()->itemAt(i)->widget(), lines[i]) << "line " << i + 1;

    const QPixmap picture = dialog.label_picture->pixmap(Qt::ReturnByValue);
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QPixmap(QStringLiteral("logo/varden-main.png")).size());
    EXPECT_EQ(dialog.label_description->text(), QStringLiteral("Описание: программа для чтения журнала МЗО-И"));
    EXPECT_EQ(dialog.label_version->text(), QStringLiteral("Версия: 1.0"));
    EXPECT_EQ(visible_text(dialog.label_site->text()), QStringLiteral("Сайт компании:  %1 ").arg(MAKER_SITE));
    EXPECT_EQ(link_text(dialog.label_site->text()), QStringLiteral(" %1 ").arg(MAKER_SITE));
    EXPECT_EQ(dialog.label_support->text(), QStringLiteral("Техническая поддержка: ") + SUPPORT_EMAIL);
    EXPECT_EQ(dialog.label_phone->text(), QStringLiteral("Телефон офиса: ") + OFFICE_PHONE);
    EXPECT_FALSE(MAKER_SITE.isEmpty() || SUPPORT_EMAIL.isEmpty() || OFFICE_PHONE.isEmpty());

    for (QLabel* line : lines) {
        const Qt::Alignment expected =
            line == dialog.label_support ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::Alignment(Qt::AlignCenter);
        EXPECT_EQ(line->alignment(), expected) << line->objectName().toStdString();
    }
}

TEST_F(AboutProgramDialogTest, LinkOpensTheSiteInTheBrowser)
{
    AboutProgramDialog dialog;
    EXPECT_TRUE(dialog.label_site->openExternalLinks());
    EXPECT_EQ(dialog.label_site->textFormat(), Qt::RichText);

    BrowserStandIn browser;
    const QString scheme = QUrl(MAKER_SITE).scheme();
    QDesktopServices::setUrlHandler(scheme, &browser, "open");
    show_active(dialog);
    // Click along the line until the link is hit; other clicks do nothing.
    QLabel* line = dialog.label_site;
    for (int x = 0; x < line->width() && browser.opened.isEmpty(); x += 3)
        QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(x, line->height() / 2));
    QDesktopServices::unsetUrlHandler(scheme);

    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0], QUrl(MAKER_SITE));
}

TEST_F(AboutProgramDialogTest, WithoutThePictureTheFirstLineIsEmpty)
{
    ASSERT_TRUE(QFile::remove(QStringLiteral("logo/varden-main.png")));
    AboutProgramDialog dialog;
    EXPECT_TRUE(dialog.label_picture->pixmap(Qt::ReturnByValue).isNull());
}

}  // namespace
