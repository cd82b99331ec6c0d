#pragma once
// Qt's own texts (standard buttons, the file dialogs) in Russian, as the
// program's own are.
#include <QStringList>

class QTranslator;

// Where Qt's Russian translation is looked for, in this order: the folder
// "translations" beside the executable (the Windows package carries it
// there), then Qt's own translations folder.
QStringList qt_translation_folders();

// Installs Qt's Russian translation, "qtbase_ru.qm" or else "qt_ru.qm" (as
// windeployqt names the file it merges), from the first of `folders` that
// holds a loadable one, and returns the translator, owned by the
// application. Returns nullptr when none does: Qt's texts then stay English.
QTranslator* install_qt_translations(const QStringList& folders = qt_translation_folders());
