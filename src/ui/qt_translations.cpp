#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

const QString QT_TRANSLATION_FILE = QStringLiteral("qtbase_ru.qm");

}  // namespace

QStringList qt_translation_folders()
{
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QLibraryInfo::location(QLibraryInfo::TranslationsPath)};
}

QTranslator* install_qt_translations(const QStringList& folders)
{
    for (const QString& folder : folders) {
        auto translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QT_TRANSLATION_FILE, folder) &&
            QCoreApplication::installTranslator(translator))
            return translator;
        delete translator;
    }
    return nullptr;
}
