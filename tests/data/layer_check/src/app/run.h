#pragma once
#include "workers/job.h"
#include "log/logs_configs.h"
