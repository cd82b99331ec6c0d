#include "export_format.h"
