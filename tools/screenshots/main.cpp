// mzo-screenshots: the user guide's pictures, taken from the real main
// window and its dialogs against simulated units on a pseudo-terminal,
// offscreen (unless QT_QPA_PLATFORM says otherwise).
//   mzo-screenshots [FOLDER]     pictures into FOLDER (docs/images by default)
// Every run starts from a fresh temporary working directory (copies of
// messages/ and logo/ from the source tree, a new sqlite.db, the activity
// log) and fixed unit contents, so that the pictures change only when the
// program does. Prints each picture's path; exits with 1 and the faults on
// the error stream when a scene went otherwise than planned.
#include "tour.h"

#include "core/models.h"
#include "log/logs_configs.h"
#include "ui/application.h"
#include "ui/qt_translations.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

namespace {

bool copy_runtime_files(const QString& to)
{
    const QDir source(QStringLiteral(MZO_SOURCE_DIR));
    for (const QString& folder : {QStringLiteral("messages"), QStringLiteral("logo")}) {
        QDir().mkpath(QDir(to).filePath(folder));
        const QStringList files = QDir(source.filePath(folder)).entryList(QDir::Files);
        for (const QString& file : files)
            if (!QFile::copy(source.filePath(folder + QLatin1Char('/') + file),
                             QDir(to).filePath(folder + QLatin1Char('/') + file)))
                return false;
    }
    return true;
}

int fail(const QString& text)
{
    std::fprintf(stderr, "mzo-screenshots: %s\n", qPrintable(text));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The dialogs' sizes are set for Windows' 9-point interface font; the
    // wider DejaVu Sans (the font every build machine has) fits them at 8.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    install_qt_translations();
    qRegisterMetaType<Event>("Event");

    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 2)
        return fail(QStringLiteral("usage: mzo-screenshots [FOLDER]"));
    const QString folder =
        QDir(arguments.size() == 2 ? arguments[1] : QStringLiteral("docs/images")).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create ") + folder);

    QTemporaryDir workdir;
    if (!workdir.isValid() || !copy_runtime_files(workdir.path()))
        return fail(QStringLiteral("cannot prepare a working directory"));
    QDir::setCurrent(workdir.path());
    config_logs(workdir.filePath(QStringLiteral("logs")));
    // The tour's readings are kept in an archive of its own, not in the
    // documents folder of whoever takes the pictures.
    if (qEnvironmentVariableIsEmpty("MZO_ARCHIVE_DIR"))
        qputenv("MZO_ARCHIVE_DIR", QFile::encodeName(workdir.filePath(QStringLiteral("Архив"))));

    QStringList faults;
    try {
        faults = take_guide_pictures(folder);
    } catch (const std::exception& error) {
        faults << QString::fromUtf8(error.what());  // the simulated line could not be opened
    }
    for (const QString& fault : faults)
        std::fprintf(stderr, "mzo-screenshots: %s\n", qPrintable(fault));
    return faults.isEmpty() ? 0 : 1;
}
