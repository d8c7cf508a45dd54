// The XMODEM wire format as the simulated peers speak it: control bytes, the block frame,
// and the two checks (an 8-bit sum, CRC-16/XMODEM by table). Written from the protocol's
// description apart from the library's engines (and their bytes in <brisklane/transfer.h>)
// on purpose: the peers are an independent oracle, so a wrong byte or check in the engines
// is not shared by the side that judges them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brisk::sim::xmodem_wire {

constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEot = 0x04;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kCrcRequest = 'C';

constexpr size_t kDataLength = 128;
constexpr size_t kLongDataLength = 1024;
// SOH (or STX), number, complement, data, then one check byte or two CRC bytes.
constexpr size_t frameLength(size_t data, bool crc) { return 3 + data + (crc ? 2 : 1); }
constexpr size_t frameLength(bool crc) { return frameLength(kDataLength, crc); }

uint8_t sum8(const uint8_t* data, size_t count);
// CRC-16/XMODEM (polynomial 0x1021, start 0, no reflection, no final XOR).
uint16_t crc16(const uint8_t* data, size_t count);

// A whole frame for `length` data bytes (128 behind SOH, 1024 behind STX).
std::vector<uint8_t> buildFrame(uint8_t number, const uint8_t* data, bool crc,
                                size_t length = kDataLength);

}  // namespace brisk::sim::xmodem_wire
