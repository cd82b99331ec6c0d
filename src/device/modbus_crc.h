#pragma once
// CRC-16/Modbus, as libmodbus appends it to every frame.
#include <cstdint>

std::uint16_t modbus_crc16(const std::uint8_t* data, int size);
