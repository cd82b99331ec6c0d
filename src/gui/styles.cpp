#include "styles.h"
