#pragma once
// The job controllers without a window: the simulated unit on a real
// pseudo-terminal (reached through a link, the one extra port the system
// lists), a real sqlite.db in a temporary working directory, and a record of
// the signals a controller announces, as a reader without a display gets them.
#include "core/events_codes.h"
#include "device/ports.h"
#include "simulator.h"
#include "support/environment_variable.h"
#include "support/linked_unit.h"
#include "support/qt_printers.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"
#include "workers/device_worker.h"
#include "workers/unacknowledged_packets.h"

#include <QObject>
#include <QStringList>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

// 20 ms between attempts, 50 ms between quiet polls.
inline const WorkerTiming FAST_TIMING{20ms, 50ms};

class ControllerTest : public ::testing::Test {
protected:
    ControllerTest() : simulator(linked_unit_options(workdir))
    {
        open_store();  // creates the tables
        simulator.start();
    }

    // Lets the event loop run until `condition` holds (false after `timeout`).
    static bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30s)
    {
        return QTest::qWaitFor(condition, int(timeout.count()));
    }

    TempWorkdir workdir;
    const std::shared_ptr<const CodesDictionary> codes =
        std::make_shared<const CodesDictionary>(get_codes_dictionary());
    const std::shared_ptr<UnacknowledgedPackets> unacknowledged = std::make_shared<UnacknowledgedPackets>();
    MzoSimulator simulator;
    EnvironmentVariable listed_port{EXTRA_PORTS_ENV, simulator.port_name().toLocal8Bit()};
    QStringList announced;  // "name(args)" per signal, in order
};
