/*
 * Assembles tab-separated export files as bytes, with one header and CR LF line ends; the numbered
 * file repeats export_line() with its default fields.
 */
#include "support/export_lines.h"

#include "core/export_format.h"

QByteArray export_line(qint64 number, const char* mzo, const char* code, const char* date_time, const char* param)
{
    return QByteArray::number(number) + '\t' + date_time + "\t2023.05.01\t10:00:00\t" + mzo + "\t2\t3\t4\t" + code +
           '\t' + param + "\tПожар";
}

QByteArray export_file(const QList<QByteArray>& lines)
{
    QByteArray bytes = EXPORT_HEADER.toUtf8() + "\r\n";
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

QByteArray numbered_export_file(int count)
{
    QByteArray bytes = EXPORT_HEADER.toUtf8() + "\r\n";
    // Such a line takes 66 bytes with a one-digit number and 70 with five digits.
    bytes.reserve(count * 70);
    for (int number = 1; number <= count; ++number)
        bytes += export_line(number) + "\r\n";
    return bytes;
}
