// The help window (F1) over the real guide: every picture loads, every link
// of the table of contents and every other link into the guide leads to its
// heading, and the copy beside the program in the build tree is the guide.
#include "user_guide.h"

#include "support/file_contents.h"
#include "support/qt_printers.h"
#include "support/temp_workdir.h"
#include "ui/dialogs/help_dialog.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString GUIDE = QStringLiteral("docs/руководство-пользователя.md");

void for_each_fragment(const QTextDocument& document, const std::function<void(const QTextBlock&, const QTextFragment&)>& visit)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().isValid())
                visit(block, it.fragment());
}

// The block whose text carries the anchor `name`, or an invalid block.
QTextBlock anchored_block(const QTextDocument& document, const QString& name)
{
    QTextBlock found;
    for_each_fragment(document, [&](const QTextBlock& block, const QTextFragment& fragment) {
        if (!found.isValid() && fragment.charFormat().anchorNames().contains(name))
            found = block;
    });
    return found;
}

QSize loaded_size(QTextDocument& document, const QString& name)
{
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(name));
    if (resource.userType() == QMetaType::QPixmap)
        return resource.value<QPixmap>().size();
    if (resource.userType() == QMetaType::QImage)
        return resource.value<QImage>().size();
    return QSize();
}

}  // namespace

TEST(HelpWindow, HeadingLinkTargetsAreMadeAsCodeHostsMakeThem)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Установка"), QStringLiteral("установка")},
        {QStringLiteral("Подключение адаптера USB–RS-485"), QStringLiteral("подключение-адаптера-usbrs-485")},
        {QStringLiteral("Чтение по расписанию и поиск блоков на линии: mzo-read"),
         QStringLiteral("чтение-по-расписанию-и-поиск-блоков-на-линии-mzo-read")},
        {QStringLiteral("Что делать, если… (по признакам)"), QStringLiteral("что-делать-если-по-признакам")},
        {QStringLiteral("Windows 10/11, 64 бита"), QStringLiteral("windows-1011-64-бита")},
    };
    for (const auto& [heading, target] : cases)
        EXPECT_EQ(heading_link_target(heading), target) << heading.toStdString();

    // A repeated heading gets a numbered target; text that is no heading none.
    QTextDocument document;
    document.setMarkdown(QStringLiteral("# Итоги\n\nИтоги\n\n## Итоги\n"));
    add_heading_anchors(document);
    EXPECT_EQ(anchored_block(document, QStringLiteral("итоги")).blockNumber(), 0);
    EXPECT_EQ(anchored_block(document, QStringLiteral("итоги-1")).blockNumber(), 2);
    EXPECT_FALSE(anchored_block(document, QStringLiteral("итоги-2")).isValid());
}

TEST(HelpWindow, ShowsEveryPictureAndFollowsEveryLinkIntoTheGuide)
{
    const QString guide_path = source_path(GUIDE);
    HelpDialog dialog(guide_path);
    dialog.resize(1000, 700);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Справка"));
    QTextBrowser& browser = *dialog.browser;
    QTextDocument& document = *browser.document();

    QStringList pictures;
    QStringList links;
    for_each_fragment(document, [&](const QTextBlock&, const QTextFragment& fragment) {
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat())
            pictures << format.toImageFormat().name();
        else if (format.isAnchor() && !format.anchorHref().isEmpty() && !links.contains(format.anchorHref()))
            links << format.anchorHref();
    });

    // Every picture the guide names is in the document, loaded and shown
    // no wider than the view.
    const QStringList named = guide_picture_names(user_guide_text());
    ASSERT_FALSE(named.isEmpty());
    for (const QString& name : named)
        EXPECT_TRUE(pictures.contains(QStringLiteral("images/") + name + QStringLiteral(".png"))) << name.toStdString();
    for (const QString& picture : pictures) {
        EXPECT_FALSE(loaded_size(document, picture).isEmpty()) << "not loaded: " << picture.toStdString();
    }
    EXPECT_LE(document.idealWidth(), browser.viewport()->width()) << "a picture wider than the view";

    // Every link into the guide as the guide's text writes it is a link of
    // the document, and each scrolls its heading to the top (or as far as
    // the view goes).
    static const QRegularExpression inner_link(QStringLiteral(R"(\]\((#[^)\s]+)\))"));
    QStringList written;
    for (auto it = inner_link.globalMatch(user_guide_text()); it.hasNext();) {
        const QString target = it.next().captured(1);
        if (!written.contains(target))
            written << target;
    }
    ASSERT_GE(written.size(), 10) << "the table of contents";
    QScrollBar& scroll = *browser.verticalScrollBar();
    for (const QString& link : written) {
        SCOPED_TRACE(link.toStdString());
        EXPECT_TRUE(links.contains(link)) << "not a link in the window";
        const QTextBlock heading = anchored_block(document, link.mid(1));
        ASSERT_TRUE(heading.isValid()) << "no heading has this target";
        EXPECT_GT(heading.blockFormat().headingLevel(), 0);

        scroll.setValue(link == written.first() ? scroll.maximum() : 0);
        // As a click on the link does it (Qt's own handler of a clicked anchor).
        ASSERT_TRUE(QMetaObject::invokeMethod(&browser, "_q_activateAnchor", Q_ARG(QString, link)));
        QApplication::processEvents();
        // The heading's line at the view's top: its block (with its margin
        // above) reaches into the view's first quarter, or the view is at
        // the end and shows it.
        const QRectF block = document.documentLayout()->blockBoundingRect(heading);
        const int view = browser.viewport()->height();
        const bool at_top = block.bottom() > scroll.value() && block.top() <= scroll.value() + view / 4;
        const bool at_end = scroll.value() == scroll.maximum() && block.top() >= scroll.value() &&
                            block.bottom() <= scroll.value() + view;
        EXPECT_TRUE(at_top || at_end) << "scrolled to " << scroll.value() << ", heading at " << block.top();
        EXPECT_EQ(document.begin().text(), QStringLiteral("Журнал МЗО-И — руководство пользователя"))
            << "the guide, not loaded anew";
    }

    // Links to other files of docs/ lead to files that are there; web
    // addresses go to the system's browser.
    EXPECT_TRUE(browser.openExternalLinks());
    for (const QString& link : links) {
        const QUrl url(link);
        if (link.startsWith(QLatin1Char('#')) || !url.scheme().isEmpty())
            continue;
        EXPECT_TRUE(QFileInfo::exists(QFileInfo(guide_path).dir().filePath(url.path()))) << link.toStdString();
    }
}

TEST(HelpWindow, AMissingGuideIsNamedInTheWindow)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const QString missing = QDir(empty.path()).filePath(QStringLiteral("docs/") + USER_GUIDE_FILE_NAME);
    HelpDialog dialog(missing);
    const QString text = dialog.browser->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Руководство пользователя не найдено: ") + QDir::toNativeSeparators(missing)))
        << text.toStdString();
}

// The build puts the guide beside the program, where the program looks for it.
TEST(HelpWindow, TheBuildTreeHasTheGuideBesideTheProgram)
{
    const QDir docs(QStringLiteral(MZO_PROGRAM_DIR "/docs"));
    EXPECT_EQ(read_bytes(docs.filePath(USER_GUIDE_FILE_NAME)), read_bytes(source_path(GUIDE)));
    for (const QString& name : guide_picture_names(user_guide_text())) {
        const QString file = QStringLiteral("images/") + name + QStringLiteral(".png");
        EXPECT_EQ(read_bytes(docs.filePath(file)), read_bytes(source_path(QStringLiteral("docs/") + file)))
            << file.toStdString();
    }
}
