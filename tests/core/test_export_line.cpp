// The export file's data line read on its own: the fields taken, and the
// words of every refusal.
#include "core/export_format.h"
#include "support/events.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A data line as the exporter writes it, with fields 0, 1, 4 and 9 given.
QString line(const char* number, const char* date_time = "2023.05.01 10:00:00", const char* mzo = "1",
             const char* param = "0")
{
    // Fields 2 and 3 stay fixed even when another date_time is given, so a bad date is bad in
    // field 1 alone. The line ends in a tab and five letters, and the chopped(5) and chopped(6)
    // calls below count on that length.
    return QString::fromUtf8(number) + '\t' + QString::fromUtf8(date_time) + "\t2023.05.01\t10:00:00\t" +
           QString::fromUtf8(mzo) + "\t2\t3\t4\t148\t" + QString::fromUtf8(param) + "\tНорма";
}

TEST(ExportLine, FieldsAreReadAndTheRestIgnored)
{
    struct Case {
        const char* name;
        QString line;
        qint64 number;
        QDateTime date_time;
        qint64 mzo;
        qint64 addit_param;
    };
    const QDateTime ten = at(2023, 5, 1, 10, 0, 0);
    // Chopping 5 characters leaves a trailing tab, chopping 6 removes it too; both lines must
    // read, as the description is not required and ten fields are enough. Numbers may carry a sign
    // and spaces, so " +40 " reads as 40. The last row puts nonsense into fields 2 and 3, which
    // shows that the date and time come from field 1.
    const std::vector<Case> cases = {
        {"as exported", line("7"), 7, ten, 1, 0},
        {"empty description: a trailing tab", line("7").chopped(5), 7, ten, 1, 0},
        {"no description field at all", line("7").chopped(6), 7, ten, 1, 0},
        {"more than eleven fields", line("7") + "\tещё\tполя", 7, ten, 1, 0},
        {"white space around the line", " \t" + line("7") + " \r", 7, ten, 1, 0},
        {"sign and spaces around numbers", line("-7", "2023.05.01 10:00:00", " +40 ", "-1"), -7, ten, 40, -1},
        {"numbers at the limits",
         line("-9223372036854775808", "2023.05.01 10:00:00", "0", "9223372036854775807"),
         std::numeric_limits<qint64>::min(), ten, 0, std::numeric_limits<qint64>::max()},
        {"one-digit parts and a short year", line("1", "987.6.5 4:3:2"), 1, at(987, 6, 5, 4, 3, 2), 1, 0},
        {"fields 2, 3 and 10 are never examined",
         "1\t2023.05.01 10:00:00\tвчера\t25:99\t1\t2\t3\t4\t148\t0\t\xFF", 1, ten, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedEvent event = parse_export_line(c.line);
        EXPECT_EQ(event.number, c.number);
        EXPECT_EQ(event.date_time, c.date_time);
        EXPECT_EQ(event.mzo, c.mzo);
        // These four values are the same in every row, whether line() built it or it was written
        // out by hand.
        EXPECT_EQ(event.pvn, 2);
        EXPECT_EQ(event.au, 3);
        EXPECT_EQ(event.channel, 4);
        EXPECT_EQ(event.event_code, 148);
        EXPECT_EQ(event.addit_param, c.addit_param);
    }
}

TEST(ExportLine, RefusalsNameTheFieldAndWhatIsWrong)
{
    const QString range = QStringLiteral("вне допустимого диапазона от -9223372036854775808 до 9223372036854775807");
    const QString date_form = QStringLiteral("не является датой и временем в форме ГГГГ.ММ.ДД чч:мм:сс");
    struct Case {
        QString line;
        QString message;
    };
    // Fields are counted after trimming, yet the message quotes the line untrimmed: the third row
    // loses its last tab and counts 9, but the tab is still in the quote. An empty line counts as
    // one empty field. Being a number is decided before its size, so twenty nines and an "x" are
    // called no integer, while 9223372036854775808, one past the largest, is out of range. Spaces
    // allowed around numbers are refused after a date.
    const std::vector<Case> cases = {
        {"", "в строке мало полей (1, нужно не менее 10): «»"},
        {"   ", "в строке мало полей (1, нужно не менее 10): «   »"},
        {"1\t2023.05.01 10:00:00\t\t\t1\t2\t3\t4\t3\t",
         "в строке мало полей (9, нужно не менее 10): «1\t2023.05.01 10:00:00\t\t\t1\t2\t3\t4\t3\t»"},
        {line("x"), "поле 0 («№») не является целым числом: «x»"},
        // The tab before an empty first field goes with the white space at
        // the line's start: the date becomes field 0.
        {line(""), "поле 0 («№») не является целым числом: «2023.05.01 10:00:00»"},
        {line("1", "2023.05.01 10:00:00", ""), "поле 4 («МЗО-И») не является целым числом: «»"},
        {line("1", "2023.05.01 10:00:00", "12abc"), "поле 4 («МЗО-И») не является целым числом: «12abc»"},
        {line("1", "2023.05.01 10:00:00", "1.0"), "поле 4 («МЗО-И») не является целым числом: «1.0»"},
        {line("1", "2023.05.01 10:00:00", "99999999999999999999x"),
         "поле 4 («МЗО-И») не является целым числом: «99999999999999999999x»"},
        {line("1", "2023.05.01 10:00:00", "1", "9223372036854775808"),
         "поле 9 («Доп. параметр»): число «9223372036854775808» " + range},
        {line("-9223372036854775809"), "поле 0 («№»): число «-9223372036854775809» " + range},
        {line("1", "2023.05.01 10:00:00", "99999999999999999999999"),
         "поле 4 («МЗО-И»): число «99999999999999999999999» " + range},
        {line("1", "2023.02.30 10:00:00"), "поле 1 («Дата и время») " + date_form + ": «2023.02.30 10:00:00»"},
        {line("1", "2023.05.01 24:00:00"), "поле 1 («Дата и время») " + date_form + ": «2023.05.01 24:00:00»"},
        {line("1", "2023.05.01T10:00:00"), "поле 1 («Дата и время») " + date_form + ": «2023.05.01T10:00:00»"},
        {line("1", "2023.05.01 10:00:00 "), "поле 1 («Дата и время») " + date_form + ": «2023.05.01 10:00:00 »"},
        {line("1", "02023.05.01 10:00:00"), "поле 1 («Дата и время») " + date_form + ": «02023.05.01 10:00:00»"},
        {line("1", "2023.05.01"), "поле 1 («Дата и время») " + date_form + ": «2023.05.01»"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        try {
            parse_export_line(c.line);
            ADD_FAILURE() << "read";
        } catch (const ExportLineError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), c.message);
        }
    }
}

// A line as written and read back, and refusals by their reason.

TEST(ExportFormat, LineRoundTrip)
{
    Event e;
    // The id must not reach the file: no 9 stands alone as a field in the expected line.
    e.id = 9;
    e.number = 70000;
    e.date_time = QDateTime(QDate(2020, 6, 5), QTime(3, 4, 5), Qt::UTC);
    e.mzo = 5;
    e.pvn = 3;
    e.au = 17;
    e.channel = 2;
    e.event_code = 148;
    // Too large for a signed 32-bit integer, so a narrower type on either path would change it.
    e.addit_param = 4294967295;
    e.description = QStringLiteral("Пожар");
    const QString line = format_export_line(e);
    // The one date_time fills three fields: whole in field 1, its date in field 2 and its time in
    // field 3, padded with zeros.
    EXPECT_EQ(line, QStringLiteral("70000\t2020.06.05 03:04:05\t2020.06.05\t03:04:05\t5\t3\t17\t2\t148\t4294967295\tПожар"));
    EXPECT_EQ(EXPORT_HEADER.split('\t').size(), 11);

    e.description.clear();  // the line then ends in a tab, and still reads back
    // The third text still has the old description, followed by two more tabs: the surplus fields
    // must be ignored, not refused.
    for (const QString& text : {format_export_line(e), format_export_line(e) + "\r\n",
                                line + "\tописание\tс табуляцией"}) {
        const DecodedEvent d = parse_export_line(text);
        EXPECT_EQ(d.number, e.number);
        EXPECT_EQ(d.date_time, e.date_time);
        // Checked separately because QDateTime equality compares moments, so a local time for the
        // same moment would pass the line above.
        EXPECT_EQ(d.date_time.timeSpec(), Qt::UTC);
        EXPECT_EQ(d.mzo, e.mzo);
        EXPECT_EQ(d.pvn, e.pvn);
        EXPECT_EQ(d.au, e.au);
        EXPECT_EQ(d.channel, e.channel);
        EXPECT_EQ(d.event_code, e.event_code);
        EXPECT_EQ(d.addit_param, e.addit_param);
    }
}

TEST(ExportFormat, BadLinesAreRefusedWithTheirReason)
{
    // Supplies fields 2 to 10 in good form, leaving the fault to the fields written before it.
    const QString good_tail = QStringLiteral("\t2020.06.15\t13:45:30\t5\t3\t17\t2\t148\t300\tx");
    struct Case {
        QString line;
        const char* reason;  // a piece of the error text
    };
    // An empty field 9 is named when "x" follows it. With nothing after it, trimming takes the tab
    // away, nine fields remain and the count is refused instead. 2021 is no leap year, so 29
    // February fails although its form is right.
    const Case cases[] = {
        {"", "мало полей"},
        {"1\t2020.06.15 13:45:30\t\t\t5\t3\t17\t2\t148", "мало полей"},
        {"один\t2020.06.15 13:45:30" + good_tail, "поле 0"},
        {"1\t2020.06.15 13:45:30\t\t\t5.5\t3\t17\t2\t148\t300", "поле 4"},
        {"1\t2020.06.15 13:45:30\t\t\t5\t3\t17\t2\t148\t\tx", "поле 9"},
        {"1\t2020.06.15 13:45:30\t\t\t5\t3\t17\t2\t148\t", "мало полей"},  // trailing tab trimmed
        {"1\t2020-06-15 13:45:30" + good_tail, "поле 1"},
        {"1\t2020.13.15 13:45:30" + good_tail, "поле 1"},
        {"1\t2021.02.29 13:45:30" + good_tail, "поле 1"},
        {"1\t2020.06.15 24:00:00" + good_tail, "поле 1"},
    };
    for (const Case& c : cases) {
        try {
            parse_export_line(c.line);
            ADD_FAILURE() << "accepted: " << c.line.toStdString();
        } catch (const ExportLineError& error) {
            EXPECT_NE(QString::fromUtf8(error.what()).indexOf(QString::fromUtf8(c.reason)), -1)
                << error.what();
        }
    }
}

}  // namespace
