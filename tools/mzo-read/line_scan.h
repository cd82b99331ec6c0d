#pragma once
// The search of a line for units: each address is asked once for its unit
// type, nothing else (no log, and no unread count, whose read would
// acknowledge a packet that an interrupted reading left pending).
#include <QList>

#include <chrono>
#include <functional>

class ModbusClient;

struct ScanAnswer {
    int adress = 0;
    int unit_type = 0;
};

// Asks every address of `adresses`, in order, on the open `client` with the
// reply timeout `timeout`; `asking` is told each address before its request.
// Returns the addresses that answered, with their type. A failure of the line
// itself (not a missing or bad reply) goes on as ModbusError.
QList<ScanAnswer> scan_line(ModbusClient& client, const QList<int>& adresses, std::chrono::milliseconds timeout,
                            const std::function<void(int)>& asking = {});
