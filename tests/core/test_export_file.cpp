// The export file streamed over a device: line ends of every kind, wherever
// the reader's blocks happen to cut them.
#include "core/export_file.h"
#include "support/export_lines.h"

#include <QBuffer>

#include <gtest/gtest.h>

TEST(ExportFile, ReaderFindsTheSameLinesWhateverItsBlockSize)
{
    // LF, CR, CR LF, and a last line without a line end.
    QByteArray bytes = EXPORT_HEADER.toUtf8() + "\r\n" + export_line(1) + "\n" + export_line(2) + "\r" + export_line(3) +
                       "\r\n" + export_line(4);
    for (int block_size : {1, 2, 3, 5, 8, 13, 64, 256 * 1024}) {
        SCOPED_TRACE(block_size);
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        ExportFileReader reader(device, block_size);
        QList<qint64> numbers;
        QList<qint64> line_numbers;
        while (const auto event = reader.next()) {
            numbers << event->number;
            line_numbers << reader.line_number();
        }
        EXPECT_EQ(numbers, (QList<qint64>{1, 2, 3, 4}));
        EXPECT_EQ(line_numbers, (QList<qint64>{2, 3, 4, 5}));
        EXPECT_FALSE(reader.next().has_value());
    }
}

TEST(ExportFile, WriterPutsCrLfAfterEveryLine)
{
    QByteArray bytes;
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    ExportFileWriter writer(device);
    Event event;
    event.number = 12;
    event.date_time = make_naive_datetime(QDate(987, 6, 5), QTime(4, 3, 2));
    writer.write(event);
    writer.finish();
    EXPECT_EQ(bytes, EXPORT_HEADER.toUtf8() + "\r\n12\t0987.06.05 04:03:02\t0987.06.05\t04:03:02\t0\t0\t0\t0\t0\t0\t\r\n");

    QBuffer read_back(&bytes);
    ASSERT_TRUE(read_back.open(QIODevice::ReadOnly));
    ExportFileReader reader(read_back);
    const auto decoded = reader.next();
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->date_time, event.date_time);
}

// The first line tells the layout: this version's header (a byte-order mark
// or white space around it allowed) is read past, a header of other titles is
// refused by name before any line is read, and any other first line is
// skipped unexamined as ever.
TEST(ExportFile, FirstLineIsTheHeaderOfThisLayoutOrNoHeader)
{
    const QByteArray header = EXPORT_HEADER.toUtf8();
    const QString ours = QStringLiteral(
        "(№, Дата и время, Дата, Время, МЗО-И, ПВН-И, АУ, Канал, Код события, Доп. параметр, Описание)");
    struct Case {
        const char* name;
        QByteArray first_line;
        QString refusal;  // empty: the data line that follows is read
    };
    const Case cases[] = {
        {"this layout", header, {}},
        {"with a byte-order mark", "\xEF\xBB\xBF" + header, {}},
        {"with white space around it", " " + header + "\t ", {}},
        {"no header: a data line", export_line(7), {}},
        {"no header: any text", "журнал за март", {}},
        {"a title alone", "№", {}},
        {"a later layout with a column more",
         "№\tДата и время\tДата\tВремя\tМЗО-И\tПВН-И\tАУ\tКанал\tКод события\tДоп. параметр\tЗона\tОписание",
         "строка 1: в заголовке другие поля (№, Дата и время, Дата, Время, МЗО-И, ПВН-И, АУ, Канал, Код "
         "события, Доп. параметр, Зона, Описание), эта версия программы читает файлы с полями " + ours},
        {"the titles in another order, after a byte-order mark",
         "\xEF\xBB\xBF№\tДата и время\tДата\tВремя\tПВН-И\tМЗО-И\tАУ\tКанал\tКод события\tДоп. параметр\tОписание",
         "строка 1: в заголовке другие поля (№, Дата и время, Дата, Время, ПВН-И, МЗО-И, АУ, Канал, Код "
         "события, Доп. параметр, Описание), эта версия программы читает файлы с полями " + ours},
        {"a title missing", "№\tДата и время", "строка 1: в заголовке другие поля (№, Дата и время), эта версия "
                                               "программы читает файлы с полями " + ours},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.first_line + "\r\n" + export_line(1) + "\r\n";
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        ExportFileReader reader(device);
        try {
            const auto event = reader.next();
            EXPECT_TRUE(c.refusal.isEmpty()) << "read";
            ASSERT_TRUE(event.has_value());
            EXPECT_EQ(event->number, 1);
        } catch (const ExportFileError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), c.refusal);
        }
    }
}
