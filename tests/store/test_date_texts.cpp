// The stored form of a date and time, written and read digit by digit, against
// the general date-time machinery that did both before: the same texts for
// every date and time, the same moments or refusals for every text.
#include "store/crud.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The stored form as the C locale's formatting gives it.
QString general_db_text(const QDateTime& date_time)
{
    // The general formatting writes the text up to the dot, and the milliseconds follow as six
    // digits of microseconds: 250 ms gives 250000, and 7 ms gives 007000.
    return QLocale::c().toString(date_time, QStringLiteral("yyyy-MM-dd HH:mm:ss.")) +
           QStringLiteral("%1").arg(date_time.time().msec() * 1000, 6, 10, QLatin1Char('0'));
}

// The stored form read through QString pieces and their number conversion.
QDateTime general_from_db_text(const QString& text)
{
    // A zero in the form stands for a digit at that place, other characters stand for themselves.
    // sizeof counts the terminating null too, so base is 20 - 1 = 19.
    static const char FORM[] = "0000-00-00 00:00:00";
    const int base = int(sizeof(FORM)) - 1;
    // Accepted lengths are 19 (no fraction) and 21 to 26 (a dot and one to six digits). Length 20
    // would be a dot with nothing after it, and is refused.
    if (text.size() != base && (text.size() < base + 2 || text.size() > base + 7))
        return {};
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char expected = i < base ? FORM[i] : (i == base ? '.' : '0');
        // The range check takes ASCII digits only. A test such as QChar::isDigit would also let
        // other scripts' digits through.
        if (expected == '0' ? !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) : c != QLatin1Char(expected))
            return {};
    }
    const auto number = [&text](int from, int length) { return text.midRef(from, length).toInt(); };
    // The fraction is filled with zeros on the right before its first three digits are taken, so
    // ".2" is 200 ms and not 2. Further digits are cut, not rounded: ".999999" gives 999 ms.
    const int msec = text.size() > base ? text.mid(base + 1).leftJustified(6, QLatin1Char('0')).left(3).toInt() : 0;
    // The loop has checked digits only, not ranges. A month 13 or an hour 24 gets this far and
    // becomes an invalid QDate or QTime.
    return make_naive_datetime(QDate(number(0, 4), number(5, 2), number(8, 2)),
                               QTime(number(11, 2), number(14, 2), number(17, 2), msec));
}

QDateTime moment(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return make_naive_datetime(QDate(year, month, day), QTime(hour, minute, second, msec));
}

TEST(DateTexts, WrittenAsTheGeneralFormattingWritesThem)
{
    // Single-digit parts and the years 1, 9, 99 and 999 show whether zeros are filled in on the
    // left; 250 and 999 ms do the same for the fraction.
    const std::vector<QDateTime> moments = {
        moment(2023, 5, 1, 10, 0, 0),
        moment(1, 1, 1),
        moment(9, 9, 9, 9, 9, 9),
        moment(99, 12, 31, 23, 59, 59, 999),
        moment(999, 6, 5, 4, 3, 2, 1),
        moment(1000, 1, 1),
        moment(2024, 2, 29, 12, 30, 45, 250),
        moment(2000, 2, 29),
        moment(9999, 12, 31, 23, 59, 59, 999),
        // Years without four digits keep the C locale's form.
        moment(10000, 1, 1),
        moment(123456, 7, 8, 9, 10, 11),
        moment(-1, 12, 31, 23, 59, 59),
        moment(-4713, 1, 2),
    };
    for (const QDateTime& date_time : moments) {
        SCOPED_TRACE(general_db_text(date_time).toStdString());
        // Writing an invalid moment throws, as the end of this test expects, so a mistyped entry
        // stops the test here with a clear message.
        ASSERT_TRUE(date_time.isValid());
        EXPECT_EQ(datetime_to_db_text(date_time), general_db_text(date_time));
        // The byte form carries its own length, and the comparison uses that length instead of
        // looking for a terminator.
        const DateTimeDbText bytes = datetime_to_db_bytes(date_time);
        EXPECT_EQ(QByteArray(bytes.bytes, bytes.size), general_db_text(date_time).toLatin1());
    }
    EXPECT_THROW(datetime_to_db_text(QDateTime()), std::invalid_argument);
    EXPECT_THROW(datetime_to_db_bytes(QDateTime()), std::invalid_argument);
}

TEST(DateTexts, ReadAsTheGeneralReadingReadsThem)
{
    // The refused texts each break a rule: a part out of range, a wrong length, a wrong separator
    // or a character that is not an ASCII digit. The year in non-ASCII digits has 19 characters
    // but 23 bytes, so its length alone refuses it in neither overload.
    const std::vector<QByteArray> texts = {
        "2023-05-01 10:00:00.000000", "2023-05-01 10:00:00", "2023-05-01 10:00:00.250000",
        "2023-05-01 10:00:00.2", "2023-05-01 10:00:00.25", "2023-05-01 10:00:00.999999",
        "2023-05-01 10:00:00.123456", "0001-01-01 00:00:00", "9999-12-31 23:59:59.999",
        "2024-02-29 00:00:00", "2000-02-29 00:00:00",
        // Refused.
        "2023-02-29 00:00:00", "1900-02-29 00:00:00", "0000-01-01 00:00:00", "2023-00-01 00:00:00",
        "2023-13-01 00:00:00", "2023-05-32 00:00:00", "2023-05-01 24:00:00", "2023-05-01 23:60:00",
        "2023-05-01 23:59:60", "2023-05-01 10:00:00.1234567", "2023-05-01 10:00:00.", "2023-05-01T10:00:00",
        "2023-05-01 10:00", "", " 2023-05-01 10:00:00", "2023-05-01 10:00:00 ", "+2023-05-01 10:00:00",
        "-023-05-01 10:00:00", "2023-05-01 10:00:0a", "2023-05-01 10:00:00.00000a",
        "2023-05-01 10:00:00" + QByteArray(1000, '0'), "\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA3-05-01 10:00:00",
        "2023-05-0\xC2\xB9 10:00:00", "2023-05-01 10:00:00\xFF", "\xFF\xFE", "yesterday",
    };
    for (const QByteArray& text : texts) {
        // Percent encoding keeps the trace readable for texts whose bytes are not valid UTF-8.
        SCOPED_TRACE(text.toPercentEncoding().toStdString());
        const QDateTime expected = general_from_db_text(QString::fromUtf8(text));
        EXPECT_EQ(datetime_from_db_text(QString::fromUtf8(text)), expected);
        EXPECT_EQ(datetime_from_db_text(text.constData(), text.size()), expected);
        // What is written is read back.
        if (expected.isValid()) {
            // Moments are compared here, not texts: a fraction of .999999 is read as 999 ms and so
            // written again as .999000.
            EXPECT_EQ(datetime_from_db_text(datetime_to_db_text(expected)), expected);
        }
    }
}

}  // namespace
