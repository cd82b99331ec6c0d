#pragma once
// Qt's own texts (standard buttons, the file dialogs) in Russian, as the
// program's own are.
#include <QStringList>

class QTranslator;

// Where "qtbase_ru.qm" is looked for, in this order: the folder
// "translations" beside the executable (the Windows package carries it
// there), then Qt's own translations folder.
QStringList qt_translation_folders();

// Installs Qt's Russian translation from the first of `folders` that holds
// it and returns the translator, owned by the application. Returns nullptr
// when none holds a loadable one: Qt's texts then stay in English.
QTranslator* install_qt_translations(const QStringList& folders = qt_translation_folders());
