#include "library/xmodem/block.h"

#include <cstring>

namespace brisk::xmodem {

namespace {

// The register's step for one whole byte, taken from a table of the bit-by-bit steps:
// the same CRC, eight times fewer steps per byte.
struct CrcTable {
    uint16_t entries[256];
    constexpr CrcTable() : entries{} {
        for (int top = 0; top < 256; ++top) {
            auto reg = static_cast<uint16_t>(top << 8);
            for (int bit = 0; bit < 8; ++bit) {
                reg = static_cast<uint16_t>((reg & 0x8000) != 0 ? (reg << 1) ^ 0x1021 : reg << 1);
            }
            entries[top] = reg;
        }
    }
};
constexpr CrcTable kCrcTable;

// Shifting the message byte in at the bottom, as the bit-by-bit register does, equals the
// table step over the bits shifted out at the top.
uint16_t crcStep(uint16_t reg, uint8_t byte) {
    return static_cast<uint16_t>((reg << 8 | byte) ^ kCrcTable.entries[reg >> 8]);
}

}  // namespace

uint8_t checksum(const uint8_t* data) { return checksum(data, kBlockData); }

uint8_t checksum(const uint8_t* data, int count) {
    uint8_t sum = 0;
    for (int i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + data[i]);
    return sum;
}

uint16_t crc16Xmodem(const uint8_t* bytes, uint16_t count) { return crc16Update(0, bytes, count); }

uint16_t crc16Update(uint16_t reg, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) reg = crcStep(reg, bytes[i]);
    return reg;
}

void padBlock(uint8_t* data, int count) { padBlock(data, count, kBlockData); }

void padBlock(uint8_t* data, int count, int size) {
    if (count >= size) return;
    data[count] = SUB;
    std::memset(data + count + 1, 0, static_cast<size_t>(size - count - 1));
}

}  // namespace brisk::xmodem
