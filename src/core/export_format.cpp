#include "core/export_format.h"

#include "core/whole_number.h"

#include <QStringList>

#include <limits>

// Lines are cut and read by hand rather than with QStringList and regular
// expressions: an import reads every line of files of a million events.

namespace {

constexpr int MIN_FIELDS = 10;
constexpr int DATE_TIME_FIELD = 1;

// One field of a line: a range of the line's characters.
struct Field {
    const QChar* begin = nullptr;
    const QChar* end = nullptr;

    QStringView view() const { return QStringView(begin, end - begin); }
    QString text() const { return view().toString(); }
};

[[noreturn]] void fail(const QString& text)
{
    throw ExportLineError(text.toStdString());
}

QString field_name(int index)
{
    return QStringLiteral("поле %1 («%2»)").arg(index).arg(export_field_title(index));
}

// A whole number that fits qint64, whitespace around it ignored.
qint64 whole_number(const Field& field, int index)
{
    const WholeNumberText number = read_whole_number(field.view());
    if (number.status == WholeNumberText::Status::NotANumber)
        fail(QStringLiteral("%1 не является целым числом: «%2»").arg(field_name(index), field.text()));
    if (number.status == WholeNumberText::Status::OutOfRange)
        fail(QStringLiteral("%1: число «%2» вне допустимого диапазона от %3 до %4")
                 .arg(field_name(index), field.text())
                 .arg(std::numeric_limits<qint64>::min())
                 .arg(std::numeric_limits<qint64>::max()));
    return number.value;
}

// One to `max_digits` ASCII digits.
bool read_digits(const QChar*& p, const QChar* end, int max_digits, int& value)
{
    int count = 0;
    value = 0;
    while (p < end && count < max_digits && is_ascii_digit(*p)) {
        value = value * 10 + (p->unicode() - u'0');
        ++p;
        ++count;
    }
    return count > 0;
}

bool read_char(const QChar*& p, const QChar* end, char16_t expected)
{
    if (p == end || *p != expected)
        return false;
    ++p;
    return true;
}

// "%Y.%m.%d %H:%M:%S" as the strftime-style form is read: up to four year
// digits, one or two for each other part, nothing before or after.
QDateTime date_time(const Field& field)
{
    const QChar* p = field.begin;
    const QChar* end = field.end;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const bool shaped = read_digits(p, end, 4, year) && read_char(p, end, u'.') &&
                        read_digits(p, end, 2, month) && read_char(p, end, u'.') &&
                        read_digits(p, end, 2, day) && read_char(p, end, u' ') &&
                        read_digits(p, end, 2, hour) && read_char(p, end, u':') &&
                        read_digits(p, end, 2, minute) && read_char(p, end, u':') &&
                        read_digits(p, end, 2, second) && p == end;
    QDateTime result;
    if (shaped)
        result = make_naive_datetime(QDate(year, month, day), QTime(hour, minute, second));
    if (!result.isValid())
        fail(QStringLiteral("%1 не является датой и временем в форме ГГГГ.ММ.ДД чч:мм:сс: «%2»")
                 .arg(field_name(DATE_TIME_FIELD), field.text()));
    return result;
}

void append_number(QString& out, qint64 value)
{
    char digits[24];
    int length = 0;
    quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    do {
        digits[sizeof digits - 1 - length++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[sizeof digits - 1 - length++] = '-';
    out.append(QLatin1String(digits + sizeof digits - length, length));
}

// `value` zero-padded to `width` digits (wider values in full).
void append_padded(QString& out, int value, int width)
{
    if (value < 0) {
        append_number(out, value);
        return;
    }
    for (int power = 1, i = 1; i < width; ++i) {
        power *= 10;
        if (value < power)
            out.append(QLatin1Char('0'));
    }
    append_number(out, value);
}

}  // namespace

QString export_field_title(int index)
{
    return EXPORT_HEADER.split(QLatin1Char('\t')).value(index);
}

QString format_export_line(const Event& event)
{
    QString date;
    QString time;
    if (event.date_time.isValid()) {
        const QDate d = event.date_time.date();
        const QTime t = event.date_time.time();
        append_padded(date, d.year(), 4);
        date.append(QLatin1Char('.'));
        append_padded(date, d.month(), 2);
        date.append(QLatin1Char('.'));
        append_padded(date, d.day(), 2);
        append_padded(time, t.hour(), 2);
        time.append(QLatin1Char(':'));
        append_padded(time, t.minute(), 2);
        time.append(QLatin1Char(':'));
        append_padded(time, t.second(), 2);
    }
    const QLatin1Char tab('\t');
    QString line;
    line.reserve(64 + event.description.size());
    append_number(line, event.number);
    line.append(tab).append(date).append(QLatin1Char(' ')).append(time);
    line.append(tab).append(date).append(tab).append(time);
    for (const qint64 value : {event.mzo, event.pvn, event.au, event.channel, event.event_code,
                               event.addit_param}) {
        line.append(tab);
        append_number(line, value);
    }
    line.append(tab).append(event.description);
    return line;
}

DecodedEvent parse_export_line(const QString& line)
{
    const QChar* begin = line.constData();
    const QChar* end = begin + line.size();
    while (begin < end && begin->isSpace())
        ++begin;
    while (end > begin && (end - 1)->isSpace())
        --end;

    // Only the first ten fields are read; any further tabs belong to the rest.
    Field fields[MIN_FIELDS];
    int count = 0;
    const QChar* start = begin;
    for (const QChar* p = begin; count < MIN_FIELDS; ++p) {
        if (p == end || *p == u'\t') {
            fields[count++] = {start, p};
            if (p == end)
                break;
            start = p + 1;
        }
    }
    if (count < MIN_FIELDS)
        fail(QStringLiteral("в строке мало полей (%1, нужно не менее %2): «%3»")
                 .arg(count)
                 .arg(MIN_FIELDS)
                 .arg(line));

    DecodedEvent event;
    event.number = whole_number(fields[0], 0);
    event.date_time = date_time(fields[DATE_TIME_FIELD]);
    event.mzo = whole_number(fields[4], 4);
    event.pvn = whole_number(fields[5], 5);
    event.au = whole_number(fields[6], 6);
    event.channel = whole_number(fields[7], 7);
    event.event_code = whole_number(fields[8], 8);
    event.addit_param = whole_number(fields[9], 9);
    return event;
}
