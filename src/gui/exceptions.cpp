#include "gui/exceptions.h"
