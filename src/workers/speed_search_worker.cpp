/*
 * Asks every unit address in turn at a series of serial settings and reports through signals what
 * replies. run() builds a client for each setting, reads one register per address, and separates a
 * failed exchange, after which the search goes on, from a failed port, which ends it.
 */
#include "workers/speed_search_worker.h"

#include "device/commands.h"

#include <memory>

// The speed changes slowest: 9600 with its four formats, then 38400 and so on, 4 x 4 = 16
// settings.
QList<SerialSettings> other_usual_settings()
{
    QList<SerialSettings> list;
    for (int baud : {9600, 38400, 57600, 115200})
        for (const auto& [parity, stop_bits] : {std::pair<char, int>{'N', 1}, {'E', 1}, {'O', 1}, {'N', 2}})
            list << SerialSettings{baud, 8, parity, stop_bits};
    return list;
}

SpeedSearchWorker::SpeedSearchWorker(const QString& port_param, const QList<int>& adresses_param,
                                     const QList<SerialSettings>& settings_param,
                                     std::chrono::milliseconds timeout_param, QObject* parent)
    : Worker(parent), port(port_param), adresses(adresses_param), settings(settings_param), timeout(timeout_param)
{
}

void SpeedSearchWorker::run()
{
    // The count spans the settings: 16 settings and 10 addresses make 160, and `number` is not
    // reset between settings.
    const int total = int(settings.size() * adresses.size());
    int number = 0;
    try {
        for (const SerialSettings& setting : settings) {
            // A client per setting: libmodbus sets the line when it opens.
            ModbusClient client(port, setting);
            client.open();
            client.set_reply_timeout(timeout);
            const QString text = serial_settings_text(setting);
            for (int adress : adresses) {
                if (is_canceled) {
                    client.close();
                    emit search_ended(true);
                    return;
                }
                emit trying(text, adress, ++number, total);
                try {
                    const QVector<quint16> reply = client.read_holding_registers(UNIT_TYPE_REGISTER, 1, adress);
                    // value(0) gives 0 for an empty reply, where indexing would be out of range.
                    emit answered(text, adress, reply.value(0), 0);
                } catch (const ModbusReplyError& error) {
                    // An exception frame is still an answer, so it proves that a unit listens at
                    // this setting.
                    if (error.outcome == ExchangeOutcome::exception)
                        emit answered(text, adress, 0, error.modbus_exception);
                    // Anything else: nothing understood there at this setting.
                }
            }
            client.close();
        }
    } catch (const ModbusError& error) {
        // The throw has left the loop's scope, so the client is already destroyed when this is
        // emitted.
        emit port_failed(QString::fromUtf8(error.what()));
        return;
    }
    emit search_ended(false);
}
