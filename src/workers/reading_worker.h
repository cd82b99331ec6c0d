#pragma once
// Reading the whole log of one unit.
#include "workers/device_worker.h"

inline const QString READING_STATUS_SUCCESS = QStringLiteral("Успешно");
inline const QString READING_STATUS_CANCELED = QStringLiteral("Отмена");
inline const QString READING_STATUS_NO_LINK = QStringLiteral("Нет связи");
inline const QString READING_STATUS_ERROR = QStringLiteral("Ошибка чтения");

class ReadingMZOWorker : public DeviceWorker {
    Q_OBJECT
public:
    ReadingMZOWorker(const QString& port, int adress, std::shared_ptr<const CodesDictionary> codes,
                     const QString& store_path, WorkerTiming timing = {}, QObject* parent = nullptr);

    // True once the initialise command went out; InitializeReadingException
    // when it could not be sent. The unit's reply to it is not relied on: a
    // missing or exception reply is logged as a warning and the reading goes on.
    bool initialize_reading(ModbusClient& client, int adress);
    // Logs a failed identification attempt; the last one as an error.
    void identification_failed(int attempt, const QString& cause) override;
    const int adress;

public slots:
    void run() override;

signals:
    void exit_thread_after_finish(bool canceled);
    void progressbar_update(bool update);
    void total_events_count(int count);
    void mzo_reading_result(int unit_adress, const QString& status);
    void cancel_all_mzo_reading(bool cancel);
    // Why the unit failed, just before its "Нет связи" or "Ошибка чтения":
    // the request that gave up and its cause.
    void unit_failure_cause(int unit_adress, const QString& cause);
    // Every request of the unit and what it met; once, before its status.
    void line_quality(int unit_adress, const LineQuality& quality);
    // The unit failed without a single valid reply: what the line carries
    // (line_condition_text); before its status.
    void line_condition(int unit_adress, const QString& condition);

protected:
    void packet_stored() override;

private:
    void read_whole_log(std::unique_ptr<ModbusClient>& client);
};
