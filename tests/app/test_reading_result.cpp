// The reading run's pure texts: the estimate of the time left and a unit's
// row in the results (the window's table, the report and mzo-read show it).
#include "app/reading_result.h"
#include "app/remaining_time.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadingResult, RemainingTimeAtTheRateSoFar)
{
    const struct {
        const char* name;
        qint64 total;
        qint64 received;
        qint64 elapsed_seconds;
        QString text;
    } cases[] = {
        // 80 of 1000 after ten seconds: 8 per second, 920 left.
        {"worked example", 1000, 80, 10, "00:01:55"},
        {"half read after a second", 16, 8, 1, "00:00:01"},
        {"just under a day left", 86400, 1, 1, "23:59:59"},
        {"a day or more left: no time shown", 86401, 1, 1, ""},
        {"a unit slower than a day: no time shown", 1000000, 8, 86401, ""},
        {"more received than counted: no time shown", 5, 8, 1, ""},
        {"all read", 16, 16, 2, "00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(remaining_time_text(remaining_seconds(c.total, c.received, c.elapsed_seconds)), c.text) << c.name;
}

TEST(ReadingResult, RowCellsPerStatus)
{
    const struct {
        MZOReadingResult result;
        QStringList cells;
    } cases[] = {
        {{1, "Успешно", 100, 100, 65, "", {}, {}}, {"1", "100 из 100", "00:01:05", "Успешно"}},
        {{2, "Нет связи", 5, 3, 12, "определение типа устройства, адрес МЗО-И 2: нет ответа за 1000 мс", {}, {}},
         {"2", "-", "-", "Нет связи"}},
        {{3, "Отмена", 0, 0, 0, "", {}, {}}, {"3", "0 из 0", "00:00:00", "Отмена"}},
        {{12, "Ошибка чтения", 1000, 80, 25 * 3600 + 1, "запрос пакета событий, адрес МЗО-И 12: ошибка", {}, {}},
         {"12", "80 из 1000", "25:00:01", "Ошибка чтения"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reading_result_cells(c.result), c.cells) << c.result.adress;
}

// The results' headers as each face shows them: the dialog on two lines, the
// report on one, mzo-read's console table short. Users compare them with
// the guide's pictures and with earlier reports.
TEST(ReadingResult, ColumnTitlesOfEachFace)
{
    QStringList dialog, report, console;
    for (const ReadingResultColumn& column : READING_RESULT_COLUMNS) {
        dialog << QString::fromUtf8(column.title);
        report << reading_result_title_in_line(column);
        console << QString::fromUtf8(column.short_title);
    }
    EXPECT_EQ(dialog, (QStringList{"Адрес\nМЗО", "Количество\nзаписей", "Время\nчтения", "Статус"}));
    EXPECT_EQ(report, (QStringList{"Адрес МЗО", "Количество записей", "Время чтения", "Статус"}));
    EXPECT_EQ(console, (QStringList{"Адрес", "Записей", "Время", "Статус"}));
}

}  // namespace
