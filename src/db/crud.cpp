#include "crud.h"
