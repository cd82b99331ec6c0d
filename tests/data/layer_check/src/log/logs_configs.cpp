#include "log/logs_configs.h"
#include "core/number.h"  // the log links nothing of ours
