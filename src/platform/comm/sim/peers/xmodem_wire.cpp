#include "platform/comm/sim/peers/xmodem_wire.h"

#include <array>

namespace brisk::sim::xmodem_wire {

namespace {

std::array<uint16_t, 256> makeCrcTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        auto value = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit) {
            value = static_cast<uint16_t>((value & 0x8000) ? (value << 1) ^ 0x1021 : value << 1);
        }
        table[i] = value;
    }
    return table;
}

}  // namespace

uint8_t sum8(const uint8_t* data, size_t count) {
    unsigned total = 0;
    for (size_t i = 0; i < count; ++i) total += data[i];
    return static_cast<uint8_t>(total);
}

uint16_t crc16(const uint8_t* data, size_t count) {
    static const std::array<uint16_t, 256> table = makeCrcTable();
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
    }
    return crc;
}

std::vector<uint8_t> buildFrame(uint8_t number, const uint8_t* data, bool crc, size_t length) {
    std::vector<uint8_t> frame;
    frame.reserve(frameLength(length, crc));
    frame.push_back(length == kLongDataLength ? kStx : kSoh);
    frame.push_back(number);
    frame.push_back(static_cast<uint8_t>(~number));
    frame.insert(frame.end(), data, data + length);
    if (crc) {
        const uint16_t value = crc16(data, length);
        frame.push_back(static_cast<uint8_t>(value >> 8));
        frame.push_back(static_cast<uint8_t>(value));
    } else {
        frame.push_back(sum8(data, length));
    }
    return frame;
}

}  // namespace brisk::sim::xmodem_wire
