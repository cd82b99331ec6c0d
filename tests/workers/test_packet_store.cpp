// Decoding and storing a data packet: one transaction per packet, record order kept.
#include "device/decoding.h"
#include "record_encoding.h"
#include "store/crud.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"
#include "workers/packet_store.h"

#include <gtest/gtest.h>

namespace {

// The defaults give a real moment, 2021-03-01 08:00:00. The second is passed on unchecked, so a
// test can ask for 60 and get a record for the decoder to refuse.
UnitEvent unit_event(std::uint16_t code, std::uint32_t param = 0, int second = 0)
{
    UnitEvent event;
    event.date = RawDate{2021, 3, 1, 8, 0, second};
    event.mzo = 1;
    event.pvn = 2;
    event.au = 3;
    event.channel = 4;
    event.event_code = code;
    event.addit_param = param;
    return event;
}

// Packs the records in the order of `events` under `sequence`, the number of the first one. The
// final copy only changes the container to the one the decoder takes.
QVector<quint16> packet_of(std::uint32_t sequence, const std::vector<UnitEvent>& events)
{
    std::vector<Record> records;
    for (const UnitEvent& event : events)
        records.push_back(encode_record(event));
    const std::vector<std::uint16_t> registers = encode_packet(sequence, records);
    return QVector<quint16>(registers.begin(), registers.end());
}

class PacketStore : public ::testing::Test {
protected:
    TempWorkdir workdir;
    Session session = open_store();
    const CodesDictionary codes{{100, {QStringLiteral("Пуск"), QStringLiteral("green")}},
                                {101, {QStringLiteral("Останов"), QStringLiteral("red")}}};
};

}  // namespace

TEST_F(PacketStore, StoresThePacketInRecordOrder)
{
    const auto [sequence, stored] = get_events_from_data_packet(
        packet_of(41, {unit_event(100), unit_event(101), unit_event(100, 4000000000u)}), session, codes);

    EXPECT_EQ(sequence, 41);
    ASSERT_EQ(stored.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Ids start from 1 in the fixture's new store, while numbers go on from the packet's
        // sequence: 41, 42, 43.
        EXPECT_EQ(stored[i].id, i + 1);
        EXPECT_EQ(stored[i].number, 41 + i);
    }
    EXPECT_EQ(stored[1].description, QStringLiteral("Останов"));
    // Above 2147483647, so a parameter squeezed into a signed 32-bit value on the way would come
    // back negative.
    EXPECT_EQ(stored[2].addit_param, 4000000000LL);

    const QList<Event> all = get_all_events(session);
    ASSERT_EQ(all.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all[i].id, stored[i].id);
        EXPECT_EQ(all[i].event_code, stored[i].event_code);
        EXPECT_EQ(all[i].date_time, stored[i].date_time);
    }
}

TEST_F(PacketStore, ABadRecordKeepsTheWholePacketOut)
{
    const UnitEvent good = unit_event(100);
    const UnitEvent bad = unit_event(100, 0, 60);  // second 60: no real moment
    // The bad record comes last: storing one record at a time would leave the two good ones
    // behind, and the count below would be 2.
    EXPECT_THROW(get_events_from_data_packet(packet_of(1, {good, good, bad}), session, codes),
                 RecordDecodingError);
    EXPECT_EQ(count_events(session), 0);
}
