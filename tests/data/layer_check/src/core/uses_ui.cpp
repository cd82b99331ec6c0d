#include "ui/window_part.h"  // header-only piece of a higher layer
