#include "workers/unacknowledged_packets.h"

namespace {

int common_start(const QList<DecodedEvent>& a, const QList<DecodedEvent>& b)
{
    int count = 0;
    while (count < a.size() && count < b.size() && a[count] == b[count])
        ++count;
    return count;
}

}  // namespace

int UnacknowledgedPackets::stored_already(int adress, const QList<DecodedEvent>& packet) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto remembered = packets_.constFind(adress);
    return remembered == packets_.constEnd() ? 0 : common_start(*remembered, packet);
}

void UnacknowledgedPackets::remember(int adress, const QList<DecodedEvent>& packet)
{
    std::lock_guard<std::mutex> lock(mutex_);
    QList<DecodedEvent>& remembered = packets_[adress];
    // A resent packet shorter than the one remembered: the rest of that one
    // is stored as well and still comes again.
    if (common_start(remembered, packet) < packet.size())
        remembered = packet;
}

void UnacknowledgedPackets::forget(int adress)
{
    std::lock_guard<std::mutex> lock(mutex_);
    packets_.remove(adress);
}

void UnacknowledgedPackets::forget_all()
{
    std::lock_guard<std::mutex> lock(mutex_);
    packets_.clear();
}
