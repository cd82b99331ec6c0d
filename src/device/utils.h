#pragma once
// The device link: ports, the Modbus client, the log-reading commands and record decoding.
#include "device/ports.h"
#include "device/client.h"
#include "device/commands.h"
#include "device/decoding.h"
