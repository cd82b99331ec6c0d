// Decoding of data packets into events, on hand-built packets.
#include "device/commands.h"
#include "device/decoding.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The defaults form a valid record, so {} can stand for any good one. The date table fills the
// first six fields by position, so changing the order of the members would silently change its
// rows.
struct RecordFields {
    int year = 2021, month = 3, day = 1, hour = 8, minute = 0, second = 0;
    int mzo = 1, pvn = 2, au = 3, channel = 4;
    quint16 code = 148;
    quint32 param = 0;
};

// Writes the low width bytes of the value, highest first: 148 in two bytes becomes 00 94.
void put_big_endian(QByteArray& bytes, int offset, quint32 value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[offset + i] = char(value >> (8 * (width - 1 - i)));
}

// A 31-byte record; undecoded bytes and the top address bits carry a non-zero
// pattern, so a decoder that reads them shows.
QByteArray encode_record(const RecordFields& f)
{
    QByteArray record(EVENT_RECORD_SIZE, char(0xA5));
    // Six bits of year, four of month, five each of day and hour, six each of minute and second
    // fill 32 bits. 2020-06-15 13:45:30 has year field 4 and packs to 119EDB5E. The masks still
    // let month 13, hour 24 or minute 60 through unchanged, which the test of bad dates needs.
    const quint32 date = (quint32((f.year - YEAR_OFFSET) & 0x3F) << 26) | (quint32(f.month & 0xF) << 22)
                         | (quint32(f.day & 0x1F) << 17) | (quint32(f.hour & 0x1F) << 12)
                         | (quint32(f.minute & 0x3F) << 6) | quint32(f.second & 0x3F);
    // The fields are not masked here, so a value too wide for its place would spill into its
    // neighbour: mzo has 6 bits, pvn 4, au 8 and channel 4.
    const quint32 address = (0x3FFu << 22) | (quint32(f.mzo) << 16) | (quint32(f.pvn) << 12)
                            | (quint32(f.au) << 4) | quint32(f.channel);
    put_big_endian(record, 4, date, 4);
    put_big_endian(record, 8, address, 4);
    put_big_endian(record, 21, f.code, 2);
    // The last byte with a meaning is number 26, which is why 27 bytes are enough to decode a
    // record of 31.
    put_big_endian(record, 23, f.param, 4);
    return record;
}

// Sequence value, then the records two bytes per register; an odd byte count
// gets the unit's extra byte.
QVector<quint16> encode_packet(quint16 sequence, const QList<RecordFields>& records)
{
    QByteArray stream;
    for (const RecordFields& fields : records)
        stream += encode_record(fields);
    if (stream.size() % 2)
        stream += char(0x5A);
    QVector<quint16> registers{sequence};
    // The padding above guarantees a second byte for each pair. The quint8 casts keep a byte such
    // as A5 from being sign-extended into the upper half of the register.
    for (int i = 0; i < stream.size(); i += 2)
        registers << quint16((quint8(stream[i]) << 8) | quint8(stream[i + 1]));
    return registers;
}

// UTC has no daylight-saving gaps, so each valid date and time in the tables exists whatever the
// zone of the machine.
QDateTime naive(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

}  // namespace

TEST(PacketSizing, RegisterCountFollowsUnreadEntries)
{
    // One register for the sequence value plus 31 bytes per record, rounded up to whole registers:
    // 3 records are 93 bytes, so 47 + 1 = 48. From 8 records on the count stays at 125.
    const struct {
        qint64 unread;
        int registers;
    } cases[] = {{1, 17}, {2, 32}, {3, 48}, {4, 63}, {5, 79}, {6, 94}, {7, 110}, {8, 125}, {500, 125}};
    for (const auto& c : cases)
        EXPECT_EQ(packet_register_count(c.unread), c.registers) << "N = " << c.unread;
    EXPECT_THROW(packet_register_count(0), std::invalid_argument);
    EXPECT_THROW(packet_register_count(-1), std::invalid_argument);
}

TEST(RecordDecoding, OneRecordPacketAsTheUnitSendsIt)
{
    // Written out by hand, so a mistake shared by encode_record and the decoder would still show.
    // The code lies at the odd offset 21 and so straddles two registers: 0000 and 9400 hold its
    // bytes 00 and 94, which give 148.
    const QVector<quint16> packet{120,    0x0000, 0x0000, 0x119E, 0xDB5E, 0x0005, 0x3112,
                                  0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x9400, 0x0001,
                                  0x2C00, 0x0000, 0x0000};
    const auto [sequence, events] = decode_data_packet(packet);
    EXPECT_EQ(sequence, 120);
    ASSERT_EQ(events.size(), 1);
    const DecodedEvent& e = events[0];
    EXPECT_EQ(e.number, 120);
    EXPECT_EQ(e.date_time, naive(2020, 6, 15, 13, 45, 30));
    EXPECT_EQ(e.mzo, 5);
    EXPECT_EQ(e.pvn, 3);
    EXPECT_EQ(e.au, 17);
    EXPECT_EQ(e.channel, 2);
    EXPECT_EQ(e.event_code, 148);
    EXPECT_EQ(e.addit_param, 300);
}

TEST(RecordDecoding, EightRecordsFillTheLargestPacket)
{
    QList<RecordFields> records;
    for (int i = 0; i < 8; ++i) {
        RecordFields f;
        f.day = 10 + i;
        f.minute = 5 * i;
        f.mzo = 63 - i;
        f.pvn = 15 - i;
        f.au = 255 - i;
        f.channel = i;
        f.code = quint16(100 + i);
        // The top bit is set, so a decoder that went through a signed 32-bit value would give a
        // negative number.
        f.param = 0xFFFFFFF0u + quint32(i);  // stays unsigned
        records << f;
    }
    const QVector<quint16> packet = encode_packet(7, records);
    ASSERT_EQ(packet.size(), MAX_PACKET_REGISTERS);

    const auto [sequence, events] = decode_data_packet(packet);
    EXPECT_EQ(sequence, 7);
    ASSERT_EQ(events.size(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].number, 7 + i);
        EXPECT_EQ(events[i].date_time, naive(2021, 3, 10 + i, 8, 5 * i, 0));
        EXPECT_EQ(events[i].mzo, 63 - i);
        EXPECT_EQ(events[i].pvn, 15 - i);
        EXPECT_EQ(events[i].au, 255 - i);
        EXPECT_EQ(events[i].channel, i);
        EXPECT_EQ(events[i].event_code, 100 + i);
        EXPECT_EQ(events[i].addit_param, qint64(0xFFFFFFF0u) + i);
    }
}

TEST(RecordDecoding, NumbersGoOnPastSixteenBits)
{
    // An event's number is the sequence value plus its place in the packet, and must not wrap to 0
    // after 65535.
    const auto [sequence, events] = decode_data_packet(encode_packet(65535, {{}, {}}));
    EXPECT_EQ(sequence, 65535);
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].number, 65535);
    EXPECT_EQ(events[1].number, 65536);
}

TEST(RecordDecoding, DateFieldsAreCheckedForARealMoment)
{
    const struct {
        RecordFields fields;
        QDateTime expected;  // invalid: the packet fails
    } cases[] = {
        {{2016, 1, 1, 0, 0, 0}, naive(2016, 1, 1, 0, 0, 0)},  // year field 0
        {{2079, 12, 31, 23, 59, 59}, naive(2079, 12, 31, 23, 59, 59)},  // year field 63
        {{2020, 2, 29, 12, 0, 0}, naive(2020, 2, 29, 12, 0, 0)},
        {{2020, 0, 10, 12, 0, 0}, {}},
        {{2020, 13, 10, 12, 0, 0}, {}},
        {{2020, 5, 0, 12, 0, 0}, {}},
        {{2021, 2, 29, 12, 0, 0}, {}},
        {{2020, 4, 31, 12, 0, 0}, {}},
        {{2020, 5, 10, 24, 0, 0}, {}},
        {{2020, 5, 10, 12, 60, 0}, {}},
        {{2020, 5, 10, 12, 0, 60}, {}},
    };
    for (const auto& c : cases) {
        const RecordFields& f = c.fields;
        SCOPED_TRACE(QStringLiteral("%1-%2-%3 %4:%5:%6")
                         .arg(f.year).arg(f.month).arg(f.day).arg(f.hour).arg(f.minute).arg(f.second)
                         .toStdString());
        // The record under test comes second, after a good one, so a bad date has to fail the
        // whole packet instead of returning the events before it.
        const QVector<quint16> packet = encode_packet(1, {RecordFields{}, f});
        if (c.expected.isValid()) {
            const auto [sequence, events] = decode_data_packet(packet);
            ASSERT_EQ(events.size(), 2);
            EXPECT_EQ(events[1].date_time, c.expected);
        } else {
            EXPECT_THROW(decode_data_packet(packet), RecordDecodingError);
        }
    }
}

TEST(RecordDecoding, TopTenAddressBitsChangeNothing)
{
    const auto plain = get_mzo_pvn_au_channel(QByteArray::fromHex("00053112"));
    EXPECT_EQ(plain, std::make_tuple(qint64(5), qint64(3), qint64(17), qint64(2)));
    EXPECT_EQ(get_mzo_pvn_au_channel(QByteArray::fromHex("FFC53112")), plain);
    EXPECT_EQ(get_mzo_pvn_au_channel(QByteArray::fromHex("FFFFFFFF")),
              std::make_tuple(qint64(63), qint64(15), qint64(255), qint64(15)));
}

TEST(RecordDecoding, CutRepliesDecodeOnlyWholeRecords)
{
    // A two-record packet has 32 registers; a record start needs 27 bytes.
    const QVector<quint16> full = encode_packet(1, {{}, {}});
    // After the sequence register, 17 registers leave 32 bytes: one record and a single spare
    // byte, which is ignored. With 18, three bytes are left over, which count as a record begun
    // and cut short. With 30, the second record has just its 27 bytes.
    const struct {
        int registers;
        int events;  // -1: the packet fails
    } cases[] = {{1, 0}, {2, -1}, {17, 1}, {18, -1}, {29, -1}, {30, 2}, {31, 2}, {32, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.registers);
        const QVector<quint16> cut = full.mid(0, c.registers);
        if (c.events < 0)
            EXPECT_THROW(decode_data_packet(cut), RecordDecodingError);
        else
            EXPECT_EQ(decode_data_packet(cut).second.size(), c.events);
    }
    // An empty packet lacks even the sequence value, unlike the single register above, which
    // decodes to no events.
    EXPECT_THROW(decode_data_packet({}), RecordDecodingError);
}

TEST(RecordDecoding, AnyReplyGivesEventsOrTheDecodingError)
{
    // The fixed seed makes each run try the same packets, so a failure can be repeated.
    std::mt19937 engine(20240611);
    const QVector<quint16> valid = encode_packet(3, {{}, {}, {}, {}, {}});
    for (int round = 0; round < 3000; ++round) {
        QVector<quint16> packet;
        // Odd rounds use pure noise of 0 to 130 registers, also longer than the largest packet.
        // Even rounds cut a valid packet anywhere and overwrite up to two registers, which gets
        // further into the decoder than noise does.
        if (round % 2) {
            packet.resize(int(engine() % 131));
            for (quint16& value : packet)
                value = quint16(engine());
        } else {
            packet = valid.mid(0, int(engine() % (valid.size() + 1)));
            for (int flips = int(engine() % 3); flips > 0 && !packet.isEmpty(); --flips)
                packet[int(engine() % packet.size())] = quint16(engine());
        }
        try {
            const auto [sequence, events] = decode_data_packet(packet);
            const int stream_bytes = 2 * (packet.size() - 1);
            // Two bytes beyond the last whole record already start another: 32 bytes give 1, 34
            // give 2. The case below 2 is separate because -2 / 31 rounds to 0 and would count one
            // record in an empty stream.
            const int record_starts = stream_bytes < 2 ? 0 : (stream_bytes - 2) / EVENT_RECORD_SIZE + 1;
            ASSERT_EQ(events.size(), record_starts) << "registers: " << packet.size();
            ASSERT_EQ(sequence, packet[0]);
        } catch (const RecordDecodingError&) {
        }
    }
}

TEST(RecordDecoding, BitRunValue)
{
    EXPECT_EQ(bin_str_to_dec(QString()), 0u);
    EXPECT_EQ(bin_str_to_dec(QStringLiteral("000101")), 5u);
    EXPECT_EQ(bin_str_to_dec(QString(64, QLatin1Char('1'))), ~quint64(0));
    EXPECT_THROW(bin_str_to_dec(QStringLiteral("012")), std::invalid_argument);
    // The length decides, not the value: 65 zeros are refused although they would amount to 0.
    EXPECT_THROW(bin_str_to_dec(QString(65, QLatin1Char('0'))), std::invalid_argument);
}
