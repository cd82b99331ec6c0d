#include "log/logs_configs.h"  // the log is above the store
