#pragma once
// Options of a simulated unit on a pseudo-terminal reached through a symbolic
// link "ttyMZO" in the working directory, so that a test can make the port
// vanish; `paced`: at the real line rate. For tests that link the simulator;
// the one place that builds these options.
#include "simulator.h"
#include "support/temp_workdir.h"

inline MzoSimulator::Options linked_unit_options(const TempWorkdir& dir, bool paced = false)
{
    MzoSimulator::Options options;
    options.link_path = dir.file(QStringLiteral("ttyMZO"));
    options.pace = paced;
    return options;
}
