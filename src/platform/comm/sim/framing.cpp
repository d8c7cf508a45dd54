#include "platform/comm/sim/framing.h"

#include <bit>

namespace brisk::sim {

Framing Framing::of(const DCB& dcb) {
    Framing f;
    f.baud = CommBaudRate(dcb.BaudRate);
    f.dataBits = dcb.ByteSize;
    f.parity = dcb.Parity;
    f.stopBits = dcb.StopBits;
    f.checkParity = dcb.fParity != 0;
    return f;
}

uint32_t Framing::frameHalfBits() const {
    const uint32_t stopHalfBits = stopBits == ONESTOPBIT ? 2 : stopBits == ONE5STOPBITS ? 3 : 4;
    return 2 * activeBits() + stopHalfBits;
}

bool Framing::parityBit(uint8_t byte) const {
    const unsigned data = byte & ((1u << dataBits) - 1);
    const bool odd = std::popcount(data) % 2 == 1;
    switch (parity) {
        case ODDPARITY:
            return !odd;
        case EVENPARITY:
            return odd;
        case MARKPARITY:
            return true;
        default:
            return false;
    }
}

uint16_t Framing::levels(uint8_t byte) const {
    const unsigned data = byte & ((1u << dataBits) - 1);
    uint32_t bits = data << 1;  // the start bit is low
    if (parity != NOPARITY && parityBit(byte)) bits |= 1u << (1 + dataBits);
    return static_cast<uint16_t>(bits);
}

}  // namespace brisk::sim
