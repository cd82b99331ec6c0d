#include "logs_configs.h"
