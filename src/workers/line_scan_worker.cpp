/*
 * Probes a list of addresses on one serial line and reports through signals what each of them did.
 * run() holds the whole scan: each request ends as a valid answer, a Modbus refusal, silence or an
 * invalid reply, and only the last is retried. The outcomes also feed two locals, any_frame and
 * first_bad, which decide after the loop whether the line is listened to and at which address.
 */
#include "workers/line_scan_worker.h"

#include "core/exceptions.h"
#include "device/client.h"
#include "device/commands.h"
#include "device/line_diagnosis.h"
#include "workers/failure_text.h"

#include <QElapsedTimer>

#include <memory>
#include <optional>

namespace {

// The cause without libmodbus' text in brackets at its end: a search's
// result lists it for the user.
QString cause_in_words(const ModbusReplyError& error)
{
    const QString text = QString::fromUtf8(error.what());
    // Cuts at the last " (", so "bad reply (Invalid CRC)" becomes "bad reply". Text with no such
    // bracket, or not ending in ")", is returned whole.
    const int bracket = text.lastIndexOf(QStringLiteral(" ("));
    return bracket > 0 && text.endsWith(QLatin1Char(')')) ? text.left(bracket) : text;
}

}  // namespace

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
    bool any_frame = false;
    std::optional<int> first_bad;  // the first address that answered only invalidly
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
            QString bad_cause;
            // A stop between attempts ends the retries, yet a bad_cause already noted is still
            // reported below.
            for (int attempt = 1; attempt <= CONNECTION_ATTEMPTS_COUNT && !is_canceled; ++attempt) {
                emit tx_rx(QStringLiteral("Tx"));
                emit data_rec_trans(1, 0);
                try {
                    const QVector<quint16> reply = client->read_holding_registers(UNIT_TYPE_REGISTER, 1, adress);
                    emit tx_rx(QStringLiteral("Rx"));
                    emit data_rec_trans(0, 1);
                    emit answered(adress, reply.value(0));
                    // Forgets an earlier invalid attempt; otherwise an address that answered on a
                    // retry would also be reported as answered_badly.
                    bad_cause.clear();
                    any_frame = true;
                    break;
                } catch (const ModbusReplyError& error) {
                    // A refusal is a well-formed frame, so it ends the attempts and counts as a
                    // valid reply for any_frame.
                    if (error.outcome == ExchangeOutcome::exception) {
                        emit tx_rx(QStringLiteral("Rx"));
                        emit data_rec_trans(0, 1);
                        emit refused(adress, error.modbus_exception);
                        bad_cause.clear();
                        any_frame = true;
                        break;
                    }
                    // Silence at the first request: nobody there. Silence
                    // after an invalid reply is one more failed attempt.
                    if (error.outcome == ExchangeOutcome::no_reply && bad_cause.isEmpty())
                        break;
                    // Silence leaves the cause untouched: a bad CRC followed by timeouts is still
                    // reported as the bad CRC.
                    if (error.outcome != ExchangeOutcome::no_reply)
                        bad_cause = cause_in_words(error);
                }
            }
            if (!bad_cause.isEmpty()) {
                emit answered_badly(adress, bad_cause);
                if (!first_bad)
                    first_bad = adress;
            }
        }
        // is_canceled is tested again because a stop during the last address never reaches the
        // check at the top of the loop. The empty-list test protects first() below.
        if (!canceled && !any_frame && !is_canceled && !adresses.isEmpty()) {
            // Prefers an address where something did reply, since a silent one may have no device
            // to hear.
            const LineHearing hearing = hear_line(*client, first_bad.value_or(adresses.first()));
            if (const std::optional<LineCondition> condition = diagnose_line(hearing))
                emit line_condition(line_condition_text(*condition));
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
