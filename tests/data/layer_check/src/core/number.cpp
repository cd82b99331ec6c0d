#include "core/number.h"
#include <QString>
