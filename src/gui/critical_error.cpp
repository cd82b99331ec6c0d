#include "critical_error.h"
