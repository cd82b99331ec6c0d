#pragma once
// The events of packets whose acknowledgement failed, by unit address.
//
// A unit counts a packet as delivered only once a count request after it has
// reached it. When that request fails every attempt, the packet is stored but
// the unit may hand it out again at the start of its next packet (one that
// restarted meanwhile does): those events must not be stored a second time. The window's device workers share one
// instance (one of them talks to the line at a time); every method is
// thread-safe.
#include "core/models.h"

#include <QHash>
#include <QList>

#include <mutex>

class UnacknowledgedPackets {
public:
    // How many leading events of `packet`, from unit `adress`, are those of
    // the packet remembered for that unit, in the same order (number, date and
    // time and the six fields alike): events the store holds already.
    int stored_already(int adress, const QList<DecodedEvent>& packet) const;
    // `packet` was stored and its acknowledgement failed.
    void remember(int adress, const QList<DecodedEvent>& packet);
    // The unit acknowledged its packet, or its read-out starts anew.
    void forget(int adress);
    // The store was emptied or replaced: nothing remembered is in it any more.
    void forget_all();

private:
    mutable std::mutex mutex_;
    QHash<int, QList<DecodedEvent>> packets_;
};
