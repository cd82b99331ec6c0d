#pragma once
// The search of a line for units, in a thread of its own: each address is
// asked for its unit type (register 976) and nothing else: no log, and no
// unread count, whose read would acknowledge a packet that an interrupted
// reading left pending. An address that stays silent is asked once; one
// whose reply arrives but is not valid (a bad CRC, a wrong length or
// function, another address) has something there and is asked again, up to
// the reading's attempts. When no address gave a valid reply (nor an
// exception), the worker listens to the line and names what it carries.
#include "workers/worker.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>

class LineTraffic;

// How long the scan waits for a unit's reply by default. The reply to the
// unit-type request is 7 bytes (about 4 ms at 19200 baud, 8N2); the time
// until its first byte is the request's own 8 bytes on the wire (4.6 ms),
// the unit's turn-around and, on a USB adapter, up to two latency periods
// of 16 ms. 200 ms leaves several times that, and 40 silent addresses
// still take 8 s.
inline constexpr std::chrono::milliseconds DEFAULT_SCAN_TIMEOUT{200};

class LineScanWorker : public Worker {
    Q_OBJECT
public:
    // `traffic`, when given, records every exchange (the traffic window,
    // mzo-read --trace).
    LineScanWorker(const QString& port, const QList<int>& adresses, std::chrono::milliseconds timeout,
                   std::shared_ptr<LineTraffic> traffic = nullptr, QObject* parent = nullptr);

    const QString port;
    const QList<int> adresses;
    const std::chrono::milliseconds timeout;
    const std::shared_ptr<LineTraffic> traffic;

public slots:
    // Opens the port and asks the addresses in order, each once, with the
    // reply timeout `timeout`. The cancel flag is read before every request,
    // so a stop ends the scan once the request on the line has its reply or
    // its timeout. Ends with exactly one of scan_ended and port_failed; the
    // port is closed before either.
    void run() override;

signals:
    // Before the request to `adress`, the `number`th of `total`.
    void asking(int adress, int number, int total);
    // A unit answered at `adress` with its unit type.
    void answered(int adress, int unit_type);
    // A device at `adress` refused the type request with this Modbus exception.
    void refused(int adress, int exception_code);
    // Something at `adress` replied, but never validly; `cause` is the last
    // invalid reply's, in words ("ответ с неверной контрольной суммой (CRC)").
    void answered_badly(int adress, const QString& cause);
    // Every address asked and none gave a valid reply: what the line carries
    // (line_condition_text).
    void line_condition(const QString& condition);
    // Requests sent and replies received so far (the window's counters).
    void data_rec_trans(int requested, int received);
    // "Tx" before each request, "Rx" on each reply (the window's lamps).
    void tx_rx(const QString& tx_rx_text);
    // Every address asked, or the scan stopped (`canceled`); `elapsed_ms`
    // from the port's opening to the last reply or timeout.
    void scan_ended(qint64 elapsed_ms, bool canceled);
    // The port could not be opened or used; `reason` is the system's text.
    void port_failed(const QString& reason);
};
