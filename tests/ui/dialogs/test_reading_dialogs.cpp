// The dialogs of a reading run: "Отмена" of the progress dialog and its steps
// through the window, the progress dialog's look, and the results table.
#include "dialog_fixture.h"
#include "fakes.h"

#include "support/modal_helpers.h"
#include "ui/content_widths.h"
#include "ui/dialogs/canceling_mzo_reading_dialog.h"
#include "ui/dialogs/reading_progress_dialog.h"
#include "ui/dialogs/reading_results.h"
#include "ui/dialogs/success_reading_multiple_dialog.h"
#include "ui/styles.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

namespace {

class ReadingDialogsTest : public DialogTest {};

// Horizontal extent of a widget in its dialog's coordinates.
int left_of(const QWidget* widget)
{
    return widget->mapTo(widget->window(), QPoint(0, 0)).x();
}
int right_of(const QWidget* widget)
{
    return left_of(widget) + widget->width();
}

TEST_F(ReadingDialogsTest, CancelStopsWorkerAndRunThenWaitsInTheCancellingNotice)
{
    // The window's side as the reading run does it: the cancelling notice
    // runs modally until the unit's end closes it and the progress dialog.
    RecordingProgressParent window;
    ReadingProgressDialog progress(window);
    CancelingMZOReadingDialog cancelling(QStringLiteral("Подождите, идет отмена чтения..."));
    QWidget* modal_while_cancelling = nullptr;
    window.on_cancelling = [&] {
        QTimer::singleShot(50, [&] {
            modal_while_cancelling = QApplication::activeModalWidget();
            window.steps << QStringLiteral("unit ended");
            progress.close();
            cancelling.close();
        });
        cancelling.exec();
    };

    when_modal_appears([&](QWidget* modal) {
        ASSERT_EQ(modal, &progress);
        QTest::mouseClick(progress.btn_cancel, Qt::LeftButton);
    });
    progress.exec();

    EXPECT_EQ(window.steps, (QStringList{"worker", "run", "cancelling", "unit ended", "close"}));
    EXPECT_EQ(modal_while_cancelling, &cancelling);
    EXPECT_FALSE(progress.isVisible());
    EXPECT_FALSE(cancelling.isVisible());
}

TEST_F(ReadingDialogsTest, ProgressDialogLook)
{
    RecordingProgressParent window;
    ReadingProgressDialog progress(window);
    show_active(progress);

    // Qt's initial reset state: empty, no percentage until the window sets a value.
    EXPECT_EQ(progress.progressbar->minimum(), 0);
    EXPECT_EQ(progress.progressbar->maximum(), 100);
    EXPECT_EQ(progress.progressbar->value(), -1);
    EXPECT_EQ(progress.progressbar->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(progress.progressbar->styleSheet(), progressbar_stylesheet);
    EXPECT_EQ(progressbar_stylesheet, QStringLiteral("QProgressBar::chunk {background-color: green;}"));

    // The elapsed time sits at the left, the remaining time at the right;
    // the bar and "Отмена" are centred.
    const int width = progress.width();
    EXPECT_EQ(left_of(progress.label_time_passed), left_of(progress.time_passed));
    EXPECT_EQ(right_of(progress.label_time_left), right_of(progress.time_left));
    EXPECT_LT(right_of(progress.time_passed), width / 2);
    EXPECT_GT(left_of(progress.time_left), width / 2);
    EXPECT_LT(right_of(progress.time_left), width);
    EXPECT_GT(right_of(progress.time_left), width - 30);
    EXPECT_LT(left_of(progress.time_passed), 30);
    for (QWidget* centred : {static_cast<QWidget*>(progress.progressbar), static_cast<QWidget*>(progress.btn_cancel)})
        EXPECT_NEAR(left_of(centred) + centred->width() / 2, width / 2, 2) << centred->objectName().toStdString();
    progress.close();
}

TEST_F(ReadingDialogsTest, ResultsTableListsEachUnitInOrder)
{
    SuccessReadingMultipleDialog dialog;
    QTableWidget* table = dialog.table;
    ASSERT_EQ(table->columnCount(), 4);
    const QStringList headers = {"Адрес\nМЗО", "Количество\nзаписей", "Время\nчтения", "Статус"};
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(table->horizontalHeaderItem(column)->text(), headers[column]);
    EXPECT_EQ(table->columnWidth(0), 40);
    EXPECT_EQ(table->columnWidth(1), 100);
    EXPECT_EQ(table->columnWidth(2), 65);
    EXPECT_TRUE(table->horizontalHeader()->stretchLastSection());
    EXPECT_TRUE(qobject_cast<AlignCenterDelegate*>(table->itemDelegate()));
    EXPECT_EQ(table->rowCount(), 0);

    const QList<MZOReadingResult> results = {
        {1, "Успешно", 100, 100, 65, "", {}, {}},
        {2, "Нет связи", 5, 3, 12, "определение типа устройства, адрес МЗО-И 2: нет ответа за 1000 мс", {}, {}},
        {3, "Отмена", 0, 0, 0, "", {}, {}},
        {12, "Ошибка чтения", 1000, 80, 25 * 3600 + 1, "запрос пакета событий, адрес МЗО-И 12: ошибка", {}, {}},
    };
    fill_mzo_reading_results_table(table, results);
    const QList<QStringList> rows = {
        {"1", "100 из 100", "00:01:05", "Успешно"},
        {"2", "-", "-", "Нет связи"},
        {"3", "0 из 0", "00:00:00", "Отмена"},
        {"12", "80 из 1000", "25:00:01", "Ошибка чтения"},
    };
    ASSERT_EQ(table->rowCount(), rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < 4; ++column) {
            QTableWidgetItem* item = table->item(row, column);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text(), rows[row][column]) << row << ", " << column;
        }
    }
    // A failed unit's cause shows on its status cell only.
    const QStringList tooltips = {"", "Определение типа устройства, адрес МЗО-И 2: нет ответа за 1000 мс", "",
                                  "Запрос пакета событий, адрес МЗО-И 12: ошибка"};
    for (int row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(table->item(row, 3)->toolTip(), tooltips[row]) << row;
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(table->item(row, column)->toolTip(), QString()) << row << ", " << column;
    }
    // Headers and cells show whole: the stated widths grow to their content,
    // the dialog's with them.
    dialog.fit_to_content();
    const QAbstractItemView* view = table;
    const int stated[] = {40, 100, 65};
    for (int column = 0; column < 3; ++column) {
        EXPECT_GE(table->columnWidth(column), stated[column]) << column;
        EXPECT_GE(table->columnWidth(column), table->horizontalHeader()->sectionSizeHint(column)) << column;
        EXPECT_GE(table->columnWidth(column), view->sizeHintForColumn(column)) << column;
    }
    dialog.show();
    EXPECT_GE(table->columnWidth(3), view->sizeHintForColumn(3));
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
    dialog.close();

    // A further fill appends below.
    fill_mzo_reading_results_table(table, {results[0]});
    EXPECT_EQ(table->rowCount(), 5);
    EXPECT_EQ(table->item(4, 0)->text(), QStringLiteral("1"));
}

}  // namespace
