#include "core/export_format.h"

#include "core/event_columns.h"
#include "core/whole_number.h"

#include <QStringList>

#include <limits>

// Lines are cut and read by hand rather than with QStringList and regular
// expressions: an import reads every line of files of a million events. The
// cutting and the date are written once for the decoded text and the
// undecoded bytes alike.

namespace {

// Every field up to the description's: a line may end early there.
constexpr int MIN_FIELDS = export_field_of(EVENT_COLUMN_COUNT - 1);

// A character of the line as a code: a UTF-16 unit of the decoded text, or a
// byte of the undecoded one (a byte beyond ASCII matches nothing looked for).
char16_t code_of(QChar c)
{
    return c.unicode();
}

char16_t code_of(char c)
{
    return char16_t(static_cast<unsigned char>(c));
}

// One field of a line: a range of the line's characters (or bytes).
template <typename Char>
struct Field {
    const Char* begin = nullptr;
    const Char* end = nullptr;
};

QStringView view(const Field<QChar>& field)
{
    return QStringView(field.begin, field.end - field.begin);
}

// Cuts [begin, end) at tabs into at most MIN_FIELDS fields; returns how many.
// Only those fields are read; any further tabs belong to the rest.
template <typename Char>
int split_fields(const Char* begin, const Char* end, Field<Char> (&fields)[MIN_FIELDS])
{
    int count = 0;
    const Char* start = begin;
    for (const Char* p = begin; count < MIN_FIELDS; ++p) {
        if (p == end || code_of(*p) == u'\t') {
            fields[count++] = {start, p};
            if (p == end)
                break;
            start = p + 1;
        }
    }
    return count;
}

[[noreturn]] void fail(const QString& text)
{
    throw ExportLineError(text.toStdString());
}

QString field_name(int index)
{
    return QStringLiteral("поле %1 («%2»)").arg(index).arg(export_field_title(index));
}

// A whole number that fits qint64, whitespace around it ignored.
qint64 whole_number(const Field<QChar>& field, int index)
{
    const WholeNumberText number = read_whole_number(view(field));
    if (number.status == WholeNumberText::Status::NotANumber)
        fail(QStringLiteral("%1 не является целым числом: «%2»").arg(field_name(index), view(field).toString()));
    if (number.status == WholeNumberText::Status::OutOfRange)
        fail(QStringLiteral("%1: число «%2» вне допустимого диапазона от %3 до %4")
                 .arg(field_name(index), view(field).toString())
                 .arg(std::numeric_limits<qint64>::min())
                 .arg(std::numeric_limits<qint64>::max()));
    return number.value;
}

// One to `max_digits` ASCII digits.
template <typename Char>
bool read_digits(const Char*& p, const Char* end, int max_digits, int& value)
{
    int count = 0;
    value = 0;
    while (p < end && count < max_digits && code_of(*p) >= u'0' && code_of(*p) <= u'9') {
        value = value * 10 + (code_of(*p) - u'0');
        ++p;
        ++count;
    }
    return count > 0;
}

template <typename Char>
bool read_char(const Char*& p, const Char* end, char16_t expected)
{
    if (p == end || code_of(*p) != expected)
        return false;
    ++p;
    return true;
}

// "%Y.%m.%d %H:%M:%S" as the strftime-style form is read: up to four year
// digits, one or two for each other part, nothing before or after. Invalid
// when the field has another shape or names no real moment.
template <typename Char>
QDateTime read_date_time(const Field<Char>& field)
{
    const Char* p = field.begin;
    const Char* end = field.end;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const bool shaped = read_digits(p, end, 4, year) && read_char(p, end, u'.') &&
                        read_digits(p, end, 2, month) && read_char(p, end, u'.') &&
                        read_digits(p, end, 2, day) && read_char(p, end, u' ') &&
                        read_digits(p, end, 2, hour) && read_char(p, end, u':') &&
                        read_digits(p, end, 2, minute) && read_char(p, end, u':') &&
                        read_digits(p, end, 2, second) && p == end;
    if (!shaped)
        return {};
    return make_naive_datetime(QDate(year, month, day), QTime(hour, minute, second));
}

QDateTime date_time(const Field<QChar>& field, int index)
{
    const QDateTime result = read_date_time(field);
    if (!result.isValid())
        fail(QStringLiteral("%1 не является датой и временем в форме ГГГГ.ММ.ДД чч:мм:сс: «%2»")
                 .arg(field_name(index), view(field).toString()));
    return result;
}

// The code point that ends the valid UTF-8 text [begin, end) (not empty).
char32_t last_code_point(const char* begin, const char* end)
{
    const char* lead = end - 1;
    while (lead > begin && end - lead < 4 && (static_cast<unsigned char>(*lead) & 0xC0) == 0x80)
        --lead;
    const auto first = static_cast<unsigned char>(*lead);
    const int length = int(end - lead);
    char32_t code = length == 1 ? first : length == 2 ? first & 0x1F : length == 3 ? first & 0x0F : first & 0x07;
    for (const char* p = lead + 1; p < end; ++p)
        code = (code << 6) | (static_cast<unsigned char>(*p) & 0x3F);
    return code;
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

QString make_export_header()
{
    QStringList titles;
    for (const EventColumn& column : EVENT_COLUMNS) {
        titles << QString::fromUtf8(column.title);
        if (column.kind == ColumnKind::DateTime)
            titles << QStringLiteral("Дата") << QStringLiteral("Время");
    }
    return titles.join(QLatin1Char('\t'));
}

bool is_export_header(const QString& first_line)
{
    const QString first_title = QString::fromUtf8(EVENT_COLUMNS[0].title);
    return first_line.trimmed().startsWith(first_title + QLatin1Char('\t'));
}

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
    for (const EventColumn& column : EVENT_COLUMNS) {
        if (&column != EVENT_COLUMNS)
            line.append(tab);
        switch (column.kind) {
        case ColumnKind::WholeNumber: append_number(line, event.*column.number); break;
        case ColumnKind::DateTime:
            line.append(date).append(QLatin1Char(' ')).append(time);
            line.append(tab).append(date).append(tab).append(time);
            break;
        case ColumnKind::Description: line.append(event.description); break;
        }
    }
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

    Field<QChar> fields[MIN_FIELDS];
    const int count = split_fields(begin, end, fields);
    if (count < MIN_FIELDS)
        fail(QStringLiteral("в строке мало полей (%1, нужно не менее %2): «%3»")
                 .arg(count)
                 .arg(MIN_FIELDS)
                 .arg(line));

    DecodedEvent event;
    for (int column = 0; column < EVENT_COLUMN_COUNT; ++column) {
        const int index = export_field_of(column);
        switch (EVENT_COLUMNS[column].kind) {
        case ColumnKind::WholeNumber: event.*EVENT_COLUMNS[column].number = whole_number(fields[index], index); break;
        case ColumnKind::DateTime: event.date_time = date_time(fields[index], index); break;
        case ColumnKind::Description: break;
        }
    }
    return event;
}

std::optional<DecodedEvent> read_plain_export_line(const char* data, int size)
{
    if (size == 0)
        return std::nullopt;
    const char* begin = data;
    const char* end = data + size;
    // White space at an end, or a first character beyond ASCII (which may be
    // white space), would be trimmed: the decoded text decides.
    const auto first = static_cast<unsigned char>(*begin);
    if (first >= 0x80 || is_ascii_space(char(first)) || is_ascii_space(*(end - 1)))
        return std::nullopt;
    const char32_t last = last_code_point(begin, end);
    if (last >= 0x80 && last <= 0xFFFF && QChar::isSpace(uint(last)))
        return std::nullopt;

    Field<char> fields[MIN_FIELDS];
    if (split_fields(begin, end, fields) < MIN_FIELDS)
        return std::nullopt;
    DecodedEvent event;
    for (int column = 0; column < EVENT_COLUMN_COUNT; ++column) {
        const Field<char>& field = fields[export_field_of(column)];
        switch (EVENT_COLUMNS[column].kind) {
        case ColumnKind::WholeNumber: {
            const WholeNumberText number = read_ascii_whole_number(field.begin, field.end);
            if (number.status != WholeNumberText::Status::Number)
                return std::nullopt;
            event.*EVENT_COLUMNS[column].number = number.value;
            break;
        }
        case ColumnKind::DateTime:
            event.date_time = read_date_time(field);
            if (!event.date_time.isValid())
                return std::nullopt;
            break;
        case ColumnKind::Description: break;
        }
    }
    return event;
}
