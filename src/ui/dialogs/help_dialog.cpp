#include "ui/dialogs/help_dialog.h"

#include "ui/dialogs/window_logo.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int PREFERRED_WIDTH = 980;
constexpr int PREFERRED_HEIGHT = 720;
// Room the view keeps beside a picture: the document's margins and the
// indent of a list item that holds one.
constexpr int PICTURE_MARGIN = 80;
constexpr int FIT_DELAY_MS = 150;

}  // namespace

QString installed_user_guide_path()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("docs/") + USER_GUIDE_FILE_NAME);
}

QString heading_link_target(const QString& heading)
{
    QString target;
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isSpace())
            target += QLatin1Char('-');
        else if (c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            target += c;
    }
    return target;
}

void add_heading_anchors(QTextDocument& document)
{
    QSet<QString> taken;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || block.length() <= 1)
            continue;
        const QString base = heading_link_target(block.text());
        QString target = base;
        for (int n = 1; taken.contains(target); ++n)
            target = base + QLatin1Char('-') + QString::number(n);
        taken.insert(target);

        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat anchor;
        anchor.setAnchor(true);
        anchor.setAnchorNames({target});
        cursor.mergeCharFormat(anchor);
    }
}

bool has_heading_anchors(const QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() > 0 && block.length() > 1)
            return !block.begin().fragment().charFormat().anchorNames().isEmpty();
    return false;
}

HelpDialog::HelpDialog(const QString& guide_path, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("help_dialog"));
    setWindowTitle(QStringLiteral("Справка"));
    set_window_logo(*this);
    // A window of its own beside the main one: it may be moved aside,
    // maximised, and left open while the user works.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);

    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("help_browser"));
    // Links of the guide (its table of contents, another file of docs/)
    // open here; web addresses in the system's browser.
    browser->setOpenLinks(true);
    browser->setOpenExternalLinks(true);
    browser->viewport()->installEventFilter(this);
    fit_timer_.setSingleShot(true);
    fit_timer_.setInterval(FIT_DELAY_MS);
    connect(&fit_timer_, &QTimer::timeout, this, [this] {
        const QSignalBlocker quiet(browser->document());
        fit_pictures();
    });
    connect(browser, &QTextBrowser::sourceChanged, this, [this] { prepare_document(); });

    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);

    QSize size(PREFERRED_WIDTH, PREFERRED_HEIGHT);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);

    if (QFileInfo(guide_path).isFile()) {
        browser->setSource(QUrl::fromLocalFile(QFileInfo(guide_path).absoluteFilePath()),
                           QTextDocument::MarkdownResource);
    } else {
        browser->setPlainText(QStringLiteral("Руководство пользователя не найдено: %1\n"
                                             "Установите программу заново: руководство входит в её комплект.")
                                  .arg(QDir::toNativeSeparators(guide_path)));
    }
}

// Unannounced: the browser takes any announced change for an edited text and
// would load the file anew at the next link into it, losing the anchors.
void HelpDialog::prepare_document()
{
    // A link within the document brings no new one: nothing to do again.
    if (has_heading_anchors(*browser->document()))
        return;
    const QSignalBlocker quiet(browser->document());
    add_heading_anchors(*browser->document());
    fitted_width_ = -1;
    // Before the window is shown its view has no width yet: fitted then.
    if (isVisible())
        fit_pictures();
}

// Pictures wider than the view are shown narrower, smoothly scaled from the
// file (the document's own scaling would drop pixels from the pictures' text);
// narrower ones at their own size.
void HelpDialog::fit_pictures()
{
    const int room = std::max(200, browser->viewport()->width() - PICTURE_MARGIN);
    if (room == fitted_width_)
        return;
    fitted_width_ = room;
    QTextDocument& document = *browser->document();
    QSet<QString> names;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().isValid() && it.fragment().charFormat().isImageFormat())
                names.insert(it.fragment().charFormat().toImageFormat().name());
    for (const QString& name : names) {
        const QImage picture = QImage::fromData(browser->loadResource(QTextDocument::ImageResource, QUrl(name)).toByteArray());
        if (picture.isNull())
            continue;
        // Looked up resolved against the base, but stored as given.
        document.addResource(QTextDocument::ImageResource, document.baseUrl().resolved(QUrl(name)),
                             picture.width() > room ? picture.scaledToWidth(room, Qt::SmoothTransformation) : picture);
    }
    document.markContentsDirty(0, document.characterCount());
}

bool HelpDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The first time at once; later once the size has settled, since each
    // fitting reads the pictures anew.
    if (watched == browser->viewport() && event->type() == QEvent::Resize) {
        if (fitted_width_ < 0) {
            const QSignalBlocker quiet(browser->document());
            fit_pictures();
        } else {
            fit_timer_.start();
        }
    }
    return QDialog::eventFilter(watched, event);
}
