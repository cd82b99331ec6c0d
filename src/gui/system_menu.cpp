#include "system_menu.h"
