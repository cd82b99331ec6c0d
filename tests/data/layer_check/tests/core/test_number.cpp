#include "support/store_helper.h"  // brings the store into a core test
#include "core/number.h"
