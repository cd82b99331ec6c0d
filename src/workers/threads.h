#pragma once
// The background workers: each runs device work in a thread of its own and
// talks to the main window only through queued signals.
#include "core/models.h"
#include "store/session.h"
#include "core/events_codes.h"
#include "device/client.h"
#include "device/commands.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Pauses and the database file of a worker. Tests shorten the pauses.
struct WorkerTiming {
    std::chrono::milliseconds attempt_pause{1000};
    std::chrono::milliseconds quiet_poll_pause{5000};
    QString db_path = DB_FILE_NAME;
};

// Monitoring always reads the unit with this address.
inline constexpr int MONITORING_ADRESS = 1;
// A burst of more unread entries than this shows the waiting dialog.
inline constexpr int DOWNLOADING_DIALOG_THRESHOLD = 40;

inline const QString TX = QStringLiteral("Tx");
inline const QString RX = QStringLiteral("Rx");

inline const QString READING_STATUS_SUCCESS = QStringLiteral("Успешно");
inline const QString READING_STATUS_CANCELED = QStringLiteral("Отмена");
inline const QString READING_STATUS_NO_LINK = QStringLiteral("Нет связи");
inline const QString READING_STATUS_ERROR = QStringLiteral("Ошибка чтения");

// Messages for the failures that carry no user-facing text of their own.
inline const QString RECORD_DECODING_ERROR_MSG = QStringLiteral(
    "Ошибка чтения: МЗО-И передал запись события с невозможной датой или неполную запись. "
    "События этого пакета не сохранены. Проверьте МЗО-И и повторно начните процесс чтения.");
inline const QString DATABASE_ERROR_MSG = QStringLiteral(
    "Ошибка записи событий в базу данных \"sqlite.db\". Проверьте, что файл доступен для "
    "записи и на диске есть место, и повторно начните процесс чтения.");
// %1: the event code, %2 and %3: the two message files.
inline const QString MISSING_EVENT_CODE_ERROR_MSG = QStringLiteral(
    "Код события %1 отсутствует в файлах сообщений \"%2\" и \"%3\". События этого пакета "
    "не сохранены. Добавьте код в файл сообщений, перезапустите программу и повторно "
    "начните процесс чтения.");
inline const QString UNEXPECTED_ERROR_MSG = QStringLiteral(
    "Непредвиденная ошибка при чтении журнала МЗО-И. Повторно начните процесс чтения.");

// The user-facing message for a failure caught by a worker's run.
QString worker_error_message(const std::exception_ptr& failure);
// The underlying failure's own text, for the ERROR log records.
QString failure_text(const std::exception_ptr& failure);

// Makes `Event` usable in queued signals; safe to call repeatedly.
void register_worker_types();

// Watches unit 1 (monitoring) and carries what both device workers share:
// the signals, the cancel flag and the attempt loops.
class MonitoringWorker : public QObject, public LinkTrafficObserver {
    Q_OBJECT
public:
    MonitoringWorker(const QString& port, std::shared_ptr<const CodesDictionary> codes,
                     WorkerTiming timing = {}, QObject* parent = nullptr);
    ~MonitoringWorker() override;

    // A client for `port` whose port has been opened, or PortConnectionError.
    std::unique_ptr<ModbusClient> get_connection();
    // The count reply (one value); PortConnectionError or MZOReadingError as
    // the port classification decides.
    virtual QVector<quint16> get_unread_entries(ModbusClient& client, int adress);
    // The registers of a packet request sized for the first value of `unread_entries`.
    QVector<quint16> get_packet(const QVector<quint16>& unread_entries, ModbusClient& client,
                                int adress);
    // One monitoring burst, started by a count reply above 0.
    void start_reading(const QVector<quint16>& unread_entries, ModbusClient& client, int adress);

    void announce_tx_rx(const QString& tx_rx_text) override;
    std::chrono::milliseconds attempt_pause() const override;

    const QString port;
    // Set by the user-interface thread to stop, or by the worker on a failure; never reset.
    std::atomic<bool> is_canceled{false};

public slots:
    virtual void run();

signals:
    void update_total_events_count(bool update);
    void data_rec_trans(int requested, int received);
    void tx_rx(const QString& tx_rx_text);
    void reading_error(const QString& message);
    void event_code_filter_update(bool update);
    void show_downloading_dialog(bool show);
    void new_table_row(const Event& event);
    void set_sorting_enable(bool enable);

protected:
    // Runs `step` up to CONNECTION_ATTEMPTS_COUNT times, `announce` before each
    // attempt and a pause after each failed one but the last; after the last
    // failure `give_up` gets the failure and must throw.
    void with_attempts(const std::function<void()>& announce, const std::function<void()>& step,
                       const std::function<void(const std::exception_ptr&)>& give_up);
    void pause(std::chrono::milliseconds duration) const;
    // True when a fresh port list holds `port` exactly (free and present).
    bool port_is_listed_plainly() const;
    // After the last failed count or packet request: releases the port, logs
    // the unit's or the port's record as the port list decides, and throws
    // MZOReadingError or PortConnectionError.
    [[noreturn]] void give_up_classified(ModbusClient& client, const std::exception_ptr& failure,
                                         const QString& port_failure_log, const QString& unit_failure_log);
    // Decodes a packet and stores it through this worker's own connection.
    QList<Event> store_packet(const QVector<quint16>& packet);

    // A count reply must carry the count; an empty one is a failed attempt.
    static QVector<quint16> checked_count_reply(QVector<quint16> reply);

    void open_session();
    void close_session();

    const std::shared_ptr<const CodesDictionary> codes_;
    const WorkerTiming timing_;

private:
    // The worker's own database connection, open only while run runs.
    std::optional<Session> session_;
};

// Reads the whole log of one unit.
class ReadingMZOWorker : public MonitoringWorker {
    Q_OBJECT
public:
    ReadingMZOWorker(const QString& port, int adress, std::shared_ptr<const CodesDictionary> codes,
                     WorkerTiming timing = {}, QObject* parent = nullptr);

    // True once the unit took the initialise command; else InitializeReadingException.
    bool initialize_reading(ModbusClient& client, int adress);
    // The count reply, without port classification; else MZOReadingError.
    QVector<quint16> get_unread_entries(ModbusClient& client, int adress) override;

    const int adress;

public slots:
    void run() override;

signals:
    void new_table_row(const Event& event);
    void exit_thread_after_finish(bool canceled);
    void progressbar_update(bool update);
    void total_events_count(int count);
    void mzo_reading_result(int unit_adress, const QString& status);
    void cancel_all_mzo_reading(bool cancel);

private:
    void read_whole_log(std::unique_ptr<ModbusClient>& client);
};
