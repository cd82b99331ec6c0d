// The guide's pictures: the screenshot tool writes every one the guide links
// to, and each is committed beside the guide, so that a code host shows it.
#include "user_guide.h"

#include "support/qt_printers.h"
#include "support/temp_workdir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Why `path` is no picture to show, or empty text.
QString picture_fault(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("missing");
    // Goes by the eight-byte PNG signature, not the file name; a file shorter than that fails too.
    if (!file.read(8).startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("not a PNG file");
    // Decodes the whole file, since a right signature may precede damaged data; the least size
    // rules out a blank stub.
    const QImage image(path);
    if (image.isNull() || image.width() < 50 || image.height() < 30)
        return QStringLiteral("not a readable picture of some size");
    return QString();
}

}  // namespace

TEST(GuidePictures, LinksAreReadFromTheGuidesText)
{
    // The picture linked twice is expected once, at its first place; the web picture is left out,
    // and folder and extension are dropped.
    const QString text = QStringLiteral("![Окно](images/main-window.png) текст ![x](https://example.com/a.png)\n"
                                        "![Порт](images/select-port.png) ![Окно снова](images/main-window.png)");
    EXPECT_EQ(guide_picture_names(text), (QStringList{QStringLiteral("main-window"), QStringLiteral("select-port")}));
}

TEST(GuidePictures, TheToolWritesEveryPictureTheGuideNames)
{
    const QStringList names = guide_picture_names(user_guide_text());
    ASSERT_FALSE(names.isEmpty()) << "the guide links no picture";

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess tool;
    // Error output joins the normal output, so the failure messages below show both.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(MZO_SCREENSHOTS), {folder.path()});
    // Waits up to five minutes, as Qt's default is 30 s; false also comes back when the tool could
    // not start.
    ASSERT_TRUE(tool.waitForFinished(300000)) << "the tool did not end";
    const QString output = QString::fromUtf8(tool.readAll());
    // Comes before the exit code, which means nothing after a crash.
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(tool.exitCode(), 0) << output.toStdString();

    for (const QString& name : names) {
        const QString file = name + QStringLiteral(".png");
        // Each name is checked twice, freshly written and committed; the two files are not
        // compared with each other.
        EXPECT_EQ(picture_fault(QDir(folder.path()).filePath(file)), QString()) << "written: " << file.toStdString();
        EXPECT_EQ(picture_fault(source_path(QStringLiteral("docs/images/") + file)), QString()) << "committed: " << file.toStdString();
    }
}
