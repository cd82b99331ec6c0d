/*
 * Computes the CRC bit by bit, lowest bit first, without a table; empty input yields the initial
 * 0xFFFF.
 */
#include "device/modbus_crc.h"

std::uint16_t modbus_crc16(const std::uint8_t* data, int size)
{
    std::uint16_t crc = 0xFFFF;
    for (int i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}
