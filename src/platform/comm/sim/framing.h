// A port's rate and framing as a simulated line carries it, and the times of its frames.
#pragma once

#include <brisklane/comm.h>

#include <cstdint>

namespace brisk::sim {

struct Framing {
    uint32_t baud = 9600;
    uint8_t dataBits = 8;
    uint8_t parity = NOPARITY;
    uint8_t stopBits = ONESTOPBIT;
    bool checkParity = false;

    static Framing of(const DCB& dcb);
    // Start bit, data bits and parity bit: the bits of a frame before its stop bits.
    uint32_t activeBits() const { return 1u + dataBits + (parity != NOPARITY ? 1u : 0u); }
    // The whole frame in half bits, so that one and a half stop bits count exactly.
    uint32_t frameHalfBits() const;
    // The parity bit that goes with a byte's data bits.
    bool parityBit(uint8_t byte) const;
    // The line level of each active bit of a byte's frame (bit i of the result: bit i).
    uint16_t levels(uint8_t byte) const;
};

// Nanoseconds that `halfBits` half bits last at `baud`, rounded down.
constexpr uint64_t halfBitsNs(uint64_t halfBits, uint32_t baud) {
    return halfBits * 1'000'000'000ull / (2ull * baud);
}

// The clock's microsecond at which something at `ns` has happened.
constexpr uint64_t dueMicros(uint64_t ns) { return (ns + 999) / 1000; }

}  // namespace brisk::sim
