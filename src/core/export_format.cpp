#include "core/export_format.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QString DATE_TIME_FORMAT = QStringLiteral("yyyy.MM.dd HH:mm:ss");
constexpr int MIN_FIELDS = 10;

const char* field_title(int index)
{
    static const char* const titles[] = {"№", "Дата и время", "Дата", "Время", "МЗО-И", "ПВН-И",
                                         "АУ", "Канал", "Код события", "Доп. параметр"};
    return titles[index];
}

[[noreturn]] void fail(const QString& text)
{
    throw ExportLineError(text.toStdString());
}

qint64 whole_number(const QStringList& fields, int index)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = fields[index].trimmed();
    bool ok = pattern.match(text).hasMatch();
    const qint64 value = ok ? text.toLongLong(&ok) : 0;
    if (!ok)
        fail(QStringLiteral("поле %1 («%2») не является целым числом: «%3»")
                 .arg(index)
                 .arg(QString::fromUtf8(field_title(index)), fields[index]));
    return value;
}

// Numeric fields of one or two digits for month .. second, up to four for the
// year, as the strftime-style form "%Y.%m.%d %H:%M:%S" is read.
QDateTime date_time(const QStringList& fields)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^([0-9]{1,4})\\.([0-9]{1,2})\\.([0-9]{1,2}) ([0-9]{1,2}):([0-9]{1,2}):([0-9]{1,2})$"));
    const QRegularExpressionMatch m = pattern.match(fields[1]);
    QDateTime result;
    if (m.hasMatch()) {
        const auto part = [&m](int i) { return m.captured(i).toInt(); };
        result = make_naive_datetime(QDate(part(1), part(2), part(3)),
                                     QTime(part(4), part(5), part(6)));
    }
    if (!result.isValid())
        fail(QStringLiteral("поле 1 («Дата и время») не является датой и временем "
                            "в форме ГГГГ.ММ.ДД чч:мм:сс: «%1»")
                 .arg(fields[1]));
    return result;
}

} // namespace

QString format_export_line(const Event& event)
{
    // The C locale, not the system's: the file is read back by digits 0-9.
    const QLocale c_locale = QLocale::c();
    const QStringList fields{
        QString::number(event.number),
        c_locale.toString(event.date_time, DATE_TIME_FORMAT),
        c_locale.toString(event.date_time, QStringLiteral("yyyy.MM.dd")),
        c_locale.toString(event.date_time, QStringLiteral("HH:mm:ss")),
        QString::number(event.mzo),
        QString::number(event.pvn),
        QString::number(event.au),
        QString::number(event.channel),
        QString::number(event.event_code),
        QString::number(event.addit_param),
        event.description,
    };
    return fields.join(QLatin1Char('\t'));
}

DecodedEvent parse_export_line(const QString& line)
{
    const QStringList fields = line.trimmed().split(QLatin1Char('\t'));
    if (fields.size() < MIN_FIELDS)
        fail(QStringLiteral("в строке мало полей (%1, нужно не менее %2): «%3»")
                 .arg(fields.size())
                 .arg(MIN_FIELDS)
                 .arg(line));
    DecodedEvent event;
    event.number = whole_number(fields, 0);
    event.date_time = date_time(fields);
    event.mzo = whole_number(fields, 4);
    event.pvn = whole_number(fields, 5);
    event.au = whole_number(fields, 6);
    event.channel = whole_number(fields, 7);
    event.event_code = whole_number(fields, 8);
    event.addit_param = whole_number(fields, 9);
    return event;
}
