// The data field's prefixes. A control byte (0-31, 127, with or without the 8th bit) goes
// as QCTL and its printable twin; the prefix characters themselves go behind QCTL as they
// are. When both ends agreed on 8th-bit prefixing (a line that carries 7 bits), a byte
// with the 8th bit goes as QBIN and its low 7 bits.
#pragma once

#include <cstdint>
#include <vector>

namespace brisk::kermit {

struct Prefixes {
    uint8_t control = '#';
    uint8_t eighthBit = 0;  // 0: 8-bit bytes go as they are
};

// The most characters one byte takes in the data field.
constexpr int kLongestEncoding = 3;

// Appends the bytes of `in`, as many as fit within `capacity` characters of `out`; the
// count of bytes taken.
int encodeData(const uint8_t* in, int count, const Prefixes& prefixes, int capacity,
               std::vector<uint8_t>& out);
// The bytes a data field stands for; false for a field that ends inside a prefix.
bool decodeData(const std::vector<uint8_t>& field, const Prefixes& prefixes,
                std::vector<uint8_t>& out);

}  // namespace brisk::kermit
