#pragma once
#include "workers/job.h"  // the simulator on core only
