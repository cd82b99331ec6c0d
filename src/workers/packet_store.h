#pragma once
// Decoding and storing one data packet, in the thread of the worker that fetched it.
#include "core/events_codes.h"
#include "core/models.h"
#include "store/session.h"

#include <QList>
#include <QVector>

#include <utility>

// Decodes every record of the packet and stores them in one call of
// save_events_to_db: (sequence value, the stored events in record order).
// A record that fails to decode keeps the whole packet out of the store.
std::pair<qint64, QList<Event>> get_events_from_data_packet(const QVector<quint16>& registers_values,
                                                            Session& session,
                                                            const CodesDictionary& codes);
