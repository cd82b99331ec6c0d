#pragma once
#include "app/run.h"
#include "window_part.h"
