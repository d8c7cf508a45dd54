#include "xmodem/block.h"

#include <cstring>

namespace brisk::xmodem {

uint8_t checksum(const uint8_t* data) {
    uint8_t sum = 0;
    for (int i = 0; i < kBlockData; ++i) sum = static_cast<uint8_t>(sum + data[i]);
    return sum;
}

uint16_t crc16Xmodem(const uint8_t* bytes, uint16_t count) {
    uint16_t reg = 0;
    for (uint16_t i = 0; i < count; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = (reg & 0x8000) != 0;
            reg = static_cast<uint16_t>((reg << 1) | ((bytes[i] >> bit) & 1));
            if (top) reg ^= 0x1021;
        }
    }
    return reg;
}

void padBlock(uint8_t* data, int count) {
    if (count >= kBlockData) return;
    data[count] = SUB;
    std::memset(data + count + 1, 0, static_cast<size_t>(kBlockData - count - 1));
}

}  // namespace brisk::xmodem
