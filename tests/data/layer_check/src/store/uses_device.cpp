#include "device/link.h"  // a sibling
