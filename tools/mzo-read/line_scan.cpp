/*
 * Asks the addresses one by one for a single register and collects those that reply. A
 * ModbusReplyError skips one address; another exception leaves the function, and the answers
 * collected so far are lost.
 */
#include "line_scan.h"

#include "device/client.h"
#include "device/commands.h"

QList<ScanAnswer> scan_line(ModbusClient& client, const QList<int>& adresses, std::chrono::milliseconds timeout,
                            const std::function<void(int)>& asking)
{
    client.set_reply_timeout(timeout);
    QList<ScanAnswer> answers;
    for (int adress : adresses) {
        if (asking)
            asking(adress);
        try {
            const QVector<quint16> reply = client.read_holding_registers(UNIT_TYPE_REGISTER, 1, adress);
            // value(0) yields 0 for an empty reply, where an index would be out of range.
            answers.append(ScanAnswer{adress, reply.value(0)});
        } catch (const ModbusReplyError&) {
            // Nothing, or nothing valid, came back: no unit answers there.
        }
    }
    return answers;
}
