#include "library/xmodem/block.h"

#include <array>
#include <cstring>

namespace brisk::xmodem {

namespace {

// The register as a polynomial over the bits shifted through it: a byte shifted in at the
// bottom moves the register up by x^8, what leaves the top folding back in through the
// polynomial. Table k holds, for each byte value b, b * x^(16 + 8k) reduced: table 0 is the
// step over the byte that leaves the top, and eight bytes fold in with eight independent
// look-ups, the register's two bytes and the first six through tables 7 to 0, the last two
// at the bottom as they are.
using CrcTables = std::array<std::array<uint16_t, 256>, 8>;

constexpr CrcTables kCrcTables = [] {
    CrcTables tables{};
    for (unsigned top = 0; top < 256; ++top) {
        auto reg = static_cast<uint16_t>(top << 8);
        for (int bit = 0; bit < 8; ++bit) {
            reg = static_cast<uint16_t>((reg & 0x8000) != 0 ? (reg << 1) ^ 0x1021 : reg << 1);
        }
        tables[0][top] = reg;
    }
    for (size_t k = 1; k < tables.size(); ++k) {
        for (unsigned value = 0; value < 256; ++value) {
            const uint16_t before = tables[k - 1][value];
            tables[k][value] = static_cast<uint16_t>(before << 8 ^ tables[0][before >> 8]);
        }
    }
    return tables;
}();

// Shifting the message byte in at the bottom, as the bit-by-bit register does, equals the
// table step over the bits shifted out at the top.
uint16_t crcStep(uint16_t reg, uint8_t byte) {
    return static_cast<uint16_t>((reg << 8 | byte) ^ kCrcTables[0][reg >> 8]);
}

uint16_t crcEight(uint16_t reg, const uint8_t* b) {
    const auto& t = kCrcTables;
    return static_cast<uint16_t>(t[7][reg >> 8] ^ t[6][reg & 0xFF] ^ t[5][b[0]] ^ t[4][b[1]] ^ t[3][b[2]] ^
                                 t[2][b[3]] ^ t[1][b[4]] ^ t[0][b[5]] ^ (b[6] << 8 | b[7]));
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
    for (; count >= 8; bytes += 8, count -= 8) reg = crcEight(reg, bytes);
    for (; count > 0; ++bytes, --count) reg = crcStep(reg, *bytes);
    return reg;
}

void padBlock(uint8_t* data, int count) { padBlock(data, count, kBlockData); }

void padBlock(uint8_t* data, int count, int size) {
    if (count >= size) return;
    data[count] = SUB;
    std::memset(data + count + 1, 0, static_cast<size_t>(size - count - 1));
}

}  // namespace brisk::xmodem
