#include "workers/line_scan_worker.h"

#include "device/client.h"
#include "device/commands.h"
#include "workers/failure_text.h"

#include <QElapsedTimer>

#include <memory>

LineScanWorker::LineScanWorker(const QString& port_param, const QList<int>& adresses_param,
                               std::chrono::milliseconds timeout_param, std::shared_ptr<LineTraffic> traffic_param,
                               QObject* parent)
    : Worker(parent),
      port(port_param),
      adresses(adresses_param),
      timeout(timeout_param),
      traffic(std::move(traffic_param))
{
}

void LineScanWorker::run()
{
    const std::unique_ptr<ModbusClient> client = get_client(port);
    client->set_line_traffic(traffic);
    QElapsedTimer elapsed;
    elapsed.start();
    bool canceled = false;
    try {
        client->open();
        client->set_reply_timeout(timeout);
        for (int i = 0; i < adresses.size(); ++i) {
            if (is_canceled) {
                canceled = true;
                break;
            }
            const int adress = adresses[i];
            emit asking(adress, i + 1, int(adresses.size()));
            try {
                const QVector<quint16> reply = client->read_holding_registers(UNIT_TYPE_REGISTER, 1, adress);
                emit answered(adress, reply.value(0));
            } catch (const ModbusReplyError&) {
                // Nothing, or nothing valid, came back: no unit answers there.
            }
        }
    } catch (const ModbusError&) {
        // The line itself failed (not a missing or bad reply).
        client->close();
        emit port_failed(failure_text(std::current_exception(), FailureAudience::log));
        return;
    }
    client->close();
    emit scan_ended(elapsed.elapsed(), canceled);
}
