/*
 * Turns the registers of a data packet into events. The first register is the sequence value; the
 * rest are flattened into a byte stream and cut into records, and each record is sliced into
 * fields whose decoders read them high byte first. The functions share no state. A size or date
 * check that fails throws RecordDecodingError out of the whole call, so a packet with one bad
 * record yields no events.
 */
#include "device/decoding.h"

#include <QDate>
#include <QTime>

namespace {

// Record layout: offsets of the decoded fields and the bytes a record needs.
constexpr int DATE_WORD_OFFSET = 4;
constexpr int ADDRESS_WORD_OFFSET = 8;
constexpr int EVENT_CODE_OFFSET = 21;
constexpr int PARAM_OFFSET = 23;
constexpr int DECODED_RECORD_BYTES = 27;  // the last decoded byte is at offset 26

void check_size(const QByteArray& bytes, int expected_size, const char* what)
{
    if (bytes.size() != expected_size)
        throw RecordDecodingError(QStringLiteral("%1: ожидалось байт %2, получено %3")
                                      .arg(QString::fromUtf8(what))
                                      .arg(expected_size)
                                      .arg(bytes.size())
                                      .toStdString());
}

// The first byte weighs most: 03 D0 gives 3 * 256 + 208 = 976. At most 8 bytes fit the result.
quint64 big_endian_value(const QByteArray& bytes, int expected_size, const char* what)
{
    check_size(bytes, expected_size, what);
    quint64 value = 0;
    // The cast to quint8 matters where char is signed: byte 0xD0 would otherwise widen to a
    // negative number and set the higher bits of the value.
    for (char byte : bytes)
        value = (value << 8) | quint8(byte);
    return value;
}

// A 32-bit word of a record, high byte first, whose fields are read by the
// bit numbers of the record layout (bit 31 the highest).
class RecordWord {
public:
    RecordWord(const QByteArray& word, const char* what) : value_(quint32(big_endian_value(word, 4, what))) {}
    // The field from bit `high` down to bit `low`, both included.
    int field(int high, int low) const
    {
        const int width = high - low + 1;
        // Moves the field down to bit 0 and masks off what lies above it: bits 25 to 22 give width
        // 4 and mask 15. The width must stay below 32, as shifting a quint32 by 32 is undefined.
        return int((value_ >> low) & ((quint32(1) << width) - 1));
    }

private:
    quint32 value_;
};

}  // namespace

QByteArray registers_values_to_bin(const QVector<quint16>& registers_values)
{
    QByteArray stream;
    stream.reserve(registers_values.size() * 2);
    for (quint16 value : registers_values) {
        stream.append(char(value >> 8));
        stream.append(char(value & 0xFF));
    }
    return stream;
}

EventParams get_event_params(const QByteArray& record)
{
    // Checked up front because mid() past the end returns short or empty data instead of failing.
    // A record of 27 to 30 bytes still passes.
    if (record.size() < DECODED_RECORD_BYTES)
        throw RecordDecodingError(
            QStringLiteral("Неполная запись события: %1 байт из %2")
                .arg(record.size())
                .arg(EVENT_RECORD_SIZE)
                .toStdString());
    return {record.mid(DATE_WORD_OFFSET, 4), record.mid(ADDRESS_WORD_OFFSET, 4),
            record.mid(EVENT_CODE_OFFSET, 2), record.mid(PARAM_OFFSET, 4)};
}

QDateTime get_date(const QByteArray& date_word)
{
    const RecordWord word(date_word, "слово даты");
    // For example, 0x2162C78F holds 8, 5, 17, 12, 30 and 15, which is 17.05.2024 12:30:15. Six
    // bits of year reach from 2016 to 2079.
    const int year = YEAR_OFFSET + word.field(31, 26);
    const int month = word.field(25, 22);
    const int day = word.field(21, 17);
    const int hour = word.field(16, 12);
    const int minute = word.field(11, 6);
    const int second = word.field(5, 0);
    // The bit fields can hold numbers that no calendar or clock has, such as month 15 or minute
    // 63.
    const QDateTime date_time = make_naive_datetime(QDate(year, month, day), QTime(hour, minute, second));
    if (!date_time.isValid())
        throw RecordDecodingError(
            QStringLiteral("Недопустимая дата в записи события: %1.%2.%3 %4:%5:%6")
                .arg(year)
                .arg(month, 2, 10, QLatin1Char('0'))
                .arg(day, 2, 10, QLatin1Char('0'))
                .arg(hour, 2, 10, QLatin1Char('0'))
                .arg(minute, 2, 10, QLatin1Char('0'))
                .arg(second, 2, 10, QLatin1Char('0'))
                .toStdString());
    return date_time;
}

std::tuple<qint64, qint64, qint64, qint64> get_mzo_pvn_au_channel(const QByteArray& address_word)
{
    // Bits 31 to 22 carry nothing that the system reads.
    const RecordWord word(address_word, "слово адреса");
    // 0x00051234 gives 5, 1, 35 and 4. decode_record unpacks the tuple by position, so this order
    // must match its std::tie.
    return {word.field(21, 16), word.field(15, 12), word.field(11, 4), word.field(3, 0)};
}

qint64 get_event_code(const QByteArray& event_code_bytes)
{
    return qint64(big_endian_value(event_code_bytes, 2, "код события"));
}

qint64 get_add_param(const QByteArray& param_bytes)
{
    // Read as unsigned: FF FF FF FF comes out as 4294967295, not -1.
    return qint64(big_endian_value(param_bytes, 4, "дополнительный параметр"));
}

quint64 bin_str_to_dec(QStringView bits)
{
    // A longer run would push its leading bits out of the value unnoticed. An empty run gives 0.
    if (bits.size() > 64)
        throw std::invalid_argument("more than 64 bits");
    quint64 value = 0;
    for (QChar bit : bits) {
        if (bit != QLatin1Char('0') && bit != QLatin1Char('1'))
            throw std::invalid_argument("a bit run holds only '0' and '1'");
        value = (value << 1) | (bit == QLatin1Char('1') ? 1u : 0u);
    }
    return value;
}

static DecodedEvent decode_record(const QByteArray& record, qint64 number)
{
    const EventParams params = get_event_params(record);
    DecodedEvent event;
    event.number = number;
    event.date_time = get_date(params.date_word);
    std::tie(event.mzo, event.pvn, event.au, event.channel) =
        get_mzo_pvn_au_channel(params.address_word);
    event.event_code = get_event_code(params.event_code_bytes);
    event.addit_param = get_add_param(params.param_bytes);
    return event;
}

std::pair<qint64, QList<DecodedEvent>> decode_data_packet(const QVector<quint16>& registers_values)
{
    // first() needs a non-empty vector. A packet of the sequence value alone is accepted and gives
    // an empty list.
    if (registers_values.isEmpty())
        throw RecordDecodingError("Пустой пакет данных: нет значения последовательности");
    const qint64 sequence = registers_values.first();
    const QByteArray stream = registers_values_to_bin(registers_values.mid(1));

    QList<DecodedEvent> events;
    // Events are numbered on from the sequence value: 500, 501 and so on. Three records take 93
    // bytes, which arrive as 94 in 47 registers; start 93 is not below 94 - 1, so the loop ends
    // there.
    qint64 number = sequence;
    // The extra byte behind an odd number of records starts no record.
    for (int start = 0; start < stream.size() - 1; start += EVENT_RECORD_SIZE)
        events << decode_record(stream.mid(start, EVENT_RECORD_SIZE), number++);
    return {sequence, events};
}
