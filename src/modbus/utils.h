#pragma once
// The device link: ports, the Modbus client, the log-reading commands and record decoding.
#include "modbus/ports.h"
#include "modbus/client.h"
#include "modbus/commands.h"
#include "modbus/decoding.h"
