#include "events_codes.h"
