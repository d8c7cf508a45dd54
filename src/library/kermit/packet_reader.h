// Reads Kermit packets off the line: bytes up to a MARK are skipped, a packet that a MARK
// interrupts (a byte lost, another packet begun) is damaged and the new one read from its
// MARK.
#pragma once

#include <cstdint>
#include <deque>

#include "library/kermit/packet.h"
#include "library/xmodem/byte_io.h"

namespace brisk::kermit {

enum class Read { Packet, Damaged, TimedOut };

class PacketReader {
public:
    PacketReader(int16_t handle, xmodem::AnswerWait wait) : handle_(handle), wait_(wait) {}

    // The next packet within `timeoutMs` (to its MARK; the rest may take as long again
    // between bytes). TimedOut as well for a cancel or a lost device.
    Read read(int checkType, uint32_t timeoutMs, Packet& packet);

private:
    int next(uint32_t ms);

    int16_t handle_;
    xmodem::AnswerWait wait_;
    std::deque<uint8_t> ahead_;  // read past a broken packet: from its interrupting MARK
};

}  // namespace brisk::kermit
