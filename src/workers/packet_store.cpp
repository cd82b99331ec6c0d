#include "workers/packet_store.h"

#include "device/decoding.h"
#include "store/crud.h"

std::pair<qint64, QList<Event>> get_events_from_data_packet(const QVector<quint16>& registers_values,
                                                            Session& session,
                                                            const CodesDictionary& codes)
{
    // Every record decodes before anything is stored: one bad record keeps the whole packet out.
    const auto [sequence, decoded] = decode_data_packet(registers_values);
    return {sequence, save_events_to_db(session, codes, decoded)};
}
