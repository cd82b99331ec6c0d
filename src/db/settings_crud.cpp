#include "db/crud.h"
