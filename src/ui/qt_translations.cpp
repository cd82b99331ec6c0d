/*
 * Installs the first of Qt's Russian translation files that loads, trying both names in one folder
 * before the next folder; the application object must already exist, as it becomes the
 * translator's parent.
 */
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Qt's own file, then the one windeployqt merges from the modules a program uses.
const QStringList QT_TRANSLATION_FILES = {QStringLiteral("qtbase_ru.qm"), QStringLiteral("qt_ru.qm")};

}  // namespace

QStringList qt_translation_folders()
{
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QLibraryInfo::location(QLibraryInfo::TranslationsPath)};
}

QTranslator* install_qt_translations(const QStringList& folders)
{
    for (const QString& folder : folders) {
        for (const QString& file : QT_TRANSLATION_FILES) {
            auto translator = new QTranslator(QCoreApplication::instance());
            if (translator->load(file, folder) && QCoreApplication::installTranslator(translator))
                return translator;
            // Without this, a translator that did not load would stay the application's child
            // until the end.
            delete translator;
        }
    }
    return nullptr;
}
