#pragma once
// Monitoring: watches unit 1 and reads every event it still counts as unread.
#include "workers/device_worker.h"

// Monitoring always reads the unit with this address.
inline constexpr int MONITORING_ADRESS = 1;
// A burst of more unread entries than this shows the waiting dialog.
inline constexpr int DOWNLOADING_DIALOG_THRESHOLD = 40;

class MonitoringWorker : public DeviceWorker {
    Q_OBJECT
public:
    MonitoringWorker(const QString& port, std::shared_ptr<const CodesDictionary> codes, const QString& store_path,
                     WorkerTiming timing = {}, QObject* parent = nullptr);

    // One monitoring burst, started by an unread-entry count above 0.
    void start_reading(qint64 unread_entries, ModbusClient& client, int adress);

public slots:
    void run() override;

signals:
    // The bounds of a burst's rows: burst_started before its first row,
    // burst_ended after its last, also when the burst ends on a failure.
    void burst_started();
    void burst_ended();
};
