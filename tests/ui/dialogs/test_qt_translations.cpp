// Qt's own texts in Russian: the translation found in the first folder that
// holds one, English where none does.
#include "support/temp_workdir.h"
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>


namespace {

const QString FILE_NAME = QStringLiteral("qtbase_ru.qm");

// Removes the translator again, so that the other tests see Qt's English.
struct InstalledTranslator {
    QTranslator* translator;
    ~InstalledTranslator()
    {
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
};

struct QtTexts {
    QString ok, cancel, no, file_dialog_open;
};

QtTexts qt_texts_now()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Ошибка"), QStringLiteral("текст"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::No);
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptOpen);
    auto buttons = files.findChild<QDialogButtonBox*>();
    return {box.button(QMessageBox::Ok)->text(), box.button(QMessageBox::Cancel)->text(),
            box.button(QMessageBox::No)->text(),
            buttons ? buttons->button(QDialogButtonBox::Open)->text() : QString()};
}

class QtTranslationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installed_file = QDir(QLibraryInfo::location(QLibraryInfo::TranslationsPath)).filePath(FILE_NAME);
        ASSERT_TRUE(QFile::exists(installed_file))
            << installed_file.toStdString() << " is missing: install qttranslations5-l10n (scripts/setup.sh)";
        for (const char* folder : {"empty", "beside", "broken", "merged"})
            ASSERT_TRUE(QDir().mkpath(QLatin1String(folder)));
        ASSERT_TRUE(QFile::copy(installed_file, QStringLiteral("beside/") + FILE_NAME));
        // As windeployqt names the file it merges.
        ASSERT_TRUE(QFile::copy(installed_file, QStringLiteral("merged/qt_ru.qm")));
        QFile broken(QStringLiteral("broken/") + FILE_NAME);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a translation");
    }

    TempWorkdir workdir{false};
    QString installed_file;
};

TEST_F(QtTranslationsTest, RussianFromTheFirstFolderThatHoldsIt)
{
    const QString empty = QDir(QStringLiteral("empty")).absolutePath();
    const QString beside = QDir(QStringLiteral("beside")).absolutePath();
    const QString broken = QDir(QStringLiteral("broken")).absolutePath();

    const QtTexts english = qt_texts_now();
    ASSERT_EQ(english.cancel, QStringLiteral("Cancel"));
    ASSERT_EQ(english.file_dialog_open, QStringLiteral("&Open"));

    {
        // Beside the executable first; a folder without it, or with a file
        // that is no translation, is passed over.
        InstalledTranslator installed{install_qt_translations({empty, broken, beside})};
        ASSERT_NE(installed.translator, nullptr);
        const QtTexts russian = qt_texts_now();
        // Qt's Russian keeps the Latin "OK".
        EXPECT_EQ(russian.ok, QStringLiteral("OK"));
        EXPECT_EQ(russian.cancel, QStringLiteral("Отмена"));
        EXPECT_EQ(russian.no, QStringLiteral("&Нет"));
        EXPECT_EQ(russian.file_dialog_open, QStringLiteral("&Открыть"));
    }
    {
        InstalledTranslator installed{install_qt_translations({empty, QDir(QStringLiteral("merged")).absolutePath()})};
        ASSERT_NE(installed.translator, nullptr);
        EXPECT_EQ(qt_texts_now().cancel, QStringLiteral("Отмена"));
    }
    {
        // None found: the program goes on in English.
        InstalledTranslator installed{install_qt_translations({empty, broken})};
        EXPECT_EQ(installed.translator, nullptr);
        const QtTexts texts = qt_texts_now();
        EXPECT_EQ(texts.cancel, english.cancel);
        EXPECT_EQ(texts.no, english.no);
        EXPECT_EQ(texts.file_dialog_open, english.file_dialog_open);
    }
    {
        // The folders the program looks in: "translations" beside the
        // executable, then Qt's own, where Debian's package puts it.
        const QStringList folders = qt_translation_folders();
        ASSERT_EQ(folders.size(), 2);
        EXPECT_EQ(folders[0], QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")));
        EXPECT_EQ(QDir(folders[1]), QDir(QLibraryInfo::location(QLibraryInfo::TranslationsPath)));
        InstalledTranslator installed{install_qt_translations()};
        ASSERT_NE(installed.translator, nullptr);
        EXPECT_EQ(qt_texts_now().cancel, QStringLiteral("Отмена"));
    }
}

}  // namespace
