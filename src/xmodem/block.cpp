#include "xmodem/block.h"

#include <cstring>

namespace brisk::xmodem {

namespace {

uint16_t crcStep(uint16_t reg, uint8_t byte) {
    for (int bit = 7; bit >= 0; --bit) {
        const bool top = (reg & 0x8000) != 0;
        reg = static_cast<uint16_t>((reg << 1) | ((byte >> bit) & 1));
        if (top) reg ^= 0x1021;
    }
    return reg;
}

}  // namespace

uint8_t checksum(const uint8_t* data) { return checksum(data, kBlockData); }

uint8_t checksum(const uint8_t* data, int count) {
    uint8_t sum = 0;
    for (int i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + data[i]);
    return sum;
}

uint16_t crc16Xmodem(const uint8_t* bytes, uint16_t count) {
    uint16_t reg = 0;
    for (uint16_t i = 0; i < count; ++i) reg = crcStep(reg, bytes[i]);
    return reg;
}

uint16_t dataCrc(const uint8_t* data, int count) {
    uint16_t reg = 0;
    for (int i = 0; i < count; ++i) reg = crcStep(reg, data[i]);
    return crcStep(crcStep(reg, 0), 0);
}

void padBlock(uint8_t* data, int count) { padBlock(data, count, kBlockData); }

void padBlock(uint8_t* data, int count, int size) {
    if (count >= size) return;
    data[count] = SUB;
    std::memset(data + count + 1, 0, static_cast<size_t>(size - count - 1));
}

}  // namespace brisk::xmodem
