#pragma once
#include "workers/job.h"
#include "logs_configs.h"
