// A CRC whose register shifts right, taking each byte's lowest bit first, as ZMODEM's
// CRC-32 and Kermit's CRC-16 do, computed eight bytes at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace brisk {

// `polynomial` is given reflected (0xEDB88320 for CRC-32, 0x8408 for CRC-16/CCITT). Slicing
// by eight: table 0 is the register's step for one byte, table k its step for a byte
// followed by k zero bytes, so that eight bytes fold in with eight independent look-ups and
// no shifts between them.
template <typename Reg, Reg polynomial>
class ReflectedCrc {
public:
    static Reg update(Reg reg, const uint8_t* bytes, size_t count) {
        for (; count >= 8; bytes += 8, count -= 8) reg = eight(reg, bytes, std::make_index_sequence<8>());
        for (; count > 0; ++bytes, --count) reg = static_cast<Reg>(kTables[0][(reg ^ *bytes) & 0xFF] ^ (reg >> 8));
        return reg;
    }

private:
    using Tables = std::array<std::array<Reg, 256>, 8>;

    // The register's bytes meet the first bytes of the eight (low byte first); byte i then
    // goes through the table of the 7 - i bytes that follow it.
    template <size_t... i>
    static Reg eight(Reg reg, const uint8_t* bytes, std::index_sequence<i...>) {
        const uint64_t wide = reg;
        return static_cast<Reg>((kTables[7 - i][static_cast<uint8_t>(bytes[i] ^ (wide >> (8 * i)))] ^ ...));
    }

    static constexpr Tables kTables = [] {
        Tables tables{};
        for (unsigned value = 0; value < 256; ++value) {
            Reg reg = static_cast<Reg>(value);
            for (int bit = 0; bit < 8; ++bit) reg = static_cast<Reg>((reg & 1) != 0 ? (reg >> 1) ^ polynomial : reg >> 1);
            tables[0][value] = reg;
        }
        for (size_t k = 1; k < tables.size(); ++k) {
            for (unsigned value = 0; value < 256; ++value) {
                const Reg before = tables[k - 1][value];
                tables[k][value] = static_cast<Reg>((before >> 8) ^ tables[0][before & 0xFF]);
            }
        }
        return tables;
    }();
};

}  // namespace brisk
