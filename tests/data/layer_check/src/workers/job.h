#pragma once
#include "store/table.h"
#include "device/link.h"
