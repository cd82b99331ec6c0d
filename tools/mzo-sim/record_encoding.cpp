#include "record_encoding.h"
