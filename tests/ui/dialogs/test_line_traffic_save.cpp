// "Сохранить в файл" of the line-traffic window: where its file dialog
// starts, the file as written, and a file that cannot be written. The lines
// themselves against a real line are tested with the reading
// (tests/ui/test_reading_run.cpp).
#include "dialog_fixture.h"

#include "device/line_traffic.h"
#include "support/modal_helpers.h"
#include "ui/dialogs/line_traffic_window.h"
#include "ui/proposed_files.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>

#include <memory>

namespace {

class LineTrafficSaveTest : public DialogTest {
protected:
    LineTrafficSaveTest()
    {
        chooser.get_save_file_name = [this](QWidget*, const QString&, const QString& start, const QString&) {
            starts << start;
            return answer;
        };
    }

    FileChooser chooser;
    QStringList starts;
    QString answer;  // what the stand-in dialog returns; empty: cancelled
};

// A bare name would land in the working directory: the program's folder,
// hidden under AppData once installed. The dialog starts in the user's
// documents folder with a name of the moment, to the second.
TEST_F(LineTrafficSaveTest, TheDialogStartsInTheDocumentsFolderWithADatedName)
{
    LineTrafficWindow window(std::make_shared<LineTraffic>(8), chooser);
    const QDateTime before = QDateTime::currentDateTime();
    window.btn_save->click();
    const QDateTime after = QDateTime::currentDateTime();

    ASSERT_EQ(starts.size(), 1);
    const QFileInfo start(starts[0]);
    EXPECT_EQ(start.absolutePath(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QStringList names;
    for (QDateTime second = before; second <= after.addSecs(1); second = second.addSecs(1))
        names << traffic_file_name(second);
    EXPECT_TRUE(names.contains(start.fileName())) << start.fileName().toStdString();
    EXPECT_FALSE(QFileInfo::exists(starts[0])) << "a cancelled dialog writes nothing";
}

// The chosen file gets the shown lines; a path that cannot be written gets
// a box naming it and an ERROR record with the cause.
TEST_F(LineTrafficSaveTest, TheChosenFileGetsTheLinesOrABoxSaysItCouldNot)
{
    LineTrafficWindow window(std::make_shared<LineTraffic>(8), chooser);
    window.text_traffic->setPlainText(QStringLiteral("12:00:00.000  → 01 03 …\n12:00:00.010  ← 01 03 …"));

    answer = workdir.file(QStringLiteral("обмен.txt"));
    window.btn_save->click();
    QString lines = window.text_traffic->toPlainText() + QLatin1Char('\n');
#ifdef Q_OS_WIN
    lines.replace(QLatin1String("\n"), QLatin1String("\r\n"));  // a text file's line ends there
#endif
    EXPECT_EQ(read_text(answer), lines);

    answer = workdir.file(QStringLiteral("нет папки/обмен.txt"));
    QString box;
    when_modal_appears([&box](QWidget* modal) {
        if (auto shown = qobject_cast<QMessageBox*>(modal))
            box = shown->windowTitle() + QStringLiteral(": ") + shown->text();
        modal->close();
    });
    window.btn_save->click();
    EXPECT_EQ(box, QStringLiteral("Ошибка: Ошибка при создании файла по адресу %1").arg(answer));
    EXPECT_FALSE(QFileInfo::exists(answer));
    EXPECT_TRUE(log_records().filter(QStringLiteral("[ERROR] - Ошибка при создании файла по адресу ")).size() == 1)
        << log_records().join('\n').toStdString();
}

}  // namespace
