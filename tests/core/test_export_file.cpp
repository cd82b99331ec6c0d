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
