#include "app/run.h"  // the layer above
