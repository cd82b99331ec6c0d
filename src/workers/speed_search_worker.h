#pragma once
// The search of a line at the usual other speeds and formats, for a unit set
// to something other than the units' 19200 8N2: every address asked once at
// each setting, with a short reply timeout, in a thread of its own. The
// program reads only at 19200 8N2; this tells the user what the unit is set
// to, so that it can be set right.
#include "device/client.h"
#include "workers/worker.h"

#include <QList>
#include <QString>

#include <chrono>

// 9600, 38400, 57600, 115200 baud, each as 8N1, 8E1, 8O1 and 8N2.
QList<SerialSettings> other_usual_settings();

// A unit's reply takes 7 bytes and its request 8: at 9600 baud about 18 ms on
// the wire, with up to two USB latency periods beside it.
inline constexpr std::chrono::milliseconds SPEED_SEARCH_TIMEOUT{60};

class SpeedSearchWorker : public Worker {
    Q_OBJECT
public:
    SpeedSearchWorker(const QString& port, const QList<int>& adresses, const QList<SerialSettings>& settings,
                      std::chrono::milliseconds timeout, QObject* parent = nullptr);

    const QString port;
    const QList<int> adresses;
    const QList<SerialSettings> settings;
    const std::chrono::milliseconds timeout;

public slots:
    // Each setting in turn, each address once; a stop takes effect before
    // the next request. Ends with exactly one of search_ended and
    // port_failed; the port is closed before either.
    void run() override;

signals:
    // Before each request: the `number`th of `total` over every setting.
    void trying(const QString& settings_text, int adress, int number, int total);
    // A valid frame came back: a unit type, or a device's exception (then type 0).
    void answered(const QString& settings_text, int adress, int unit_type, int exception_code);
    void search_ended(bool canceled);
    void port_failed(const QString& reason);
};
