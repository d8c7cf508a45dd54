// The Kermit packet on the line: MARK (SOH), LEN, SEQ, TYPE, the data, the block check and
// the far end's end-of-line byte. Every field but the data is a printable character: a
// number n goes as n + 32 (toChar). A LEN of 0 marks a long packet, whose true length
// follows TYPE in two characters (LENX1 * 95 + LENX2, counting the data and the check) and
// is guarded by a header check of its own (HCHECK).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brisk::kermit {

constexpr uint8_t MARK = 0x01;
// The Send-Init's type: it and its ACK go with the single-character check whatever the
// check agreed for the packets after them.
constexpr uint8_t kSendInit = 'S';
constexpr int kSequences = 64;         // packet numbers go modulo 64
constexpr int kShortLengthLimit = 94;  // the largest LEN of a short packet
constexpr int kLongLengthLimit = 95 * 95 - 1;

constexpr uint8_t toChar(int value) { return static_cast<uint8_t>(value + 32); }
constexpr int unChar(uint8_t c) { return c - 32; }
// A control byte and its printable twin: 64 flipped.
constexpr uint8_t controlTwin(uint8_t c) { return static_cast<uint8_t>(c ^ 64); }

// The bytes the block check of type 1, 2 or 3 takes.
constexpr int checkLength(int checkType) { return checkType; }
// Type 1: the sum folded to 6 bits; type 2: the sum's low 12 bits in two characters;
// type 3: CRC-16/KERMIT (the CCITT polynomial, reflected, from 0) in three.
void blockCheck(const uint8_t* bytes, int count, int checkType, uint8_t* out);
// The single-character check of type 1 (also the long packet's header check).
uint8_t foldedSum(const uint8_t* bytes, int count);
uint16_t crc16Kermit(const uint8_t* bytes, int count);

// The longest data field a packet of `maxLength` (the far end's MAXL, or MAXLX for long
// packets) carries with a check of `checkType`.
int dataCapacity(int maxLength, bool longPackets, int checkType);

struct Packet {
    int seq = 0;
    uint8_t type = 0;
    std::vector<uint8_t> data;  // as on the line, still prefixed
};

// The packet as it goes on the line: optional padding, MARK to the check, then `eol`
// (none for 0). A data field too long for a short packet makes a long one.
std::vector<uint8_t> framePacket(int seq, uint8_t type, const uint8_t* data, int count,
                                 int checkType, uint8_t eol, int padCount = 0, uint8_t padChar = 0);

enum class Parsed { Whole, Damaged };
// Reads a packet's fields after its MARK: `bytes` from LEN to the end of the check.
// Damaged for a bad length or check.
Parsed parseBody(const uint8_t* bytes, int count, int checkType, Packet& packet);
// How many bytes follow MARK in the packet whose first bytes after MARK are `head`
// (`have` of them): 0 when more of the head is needed to tell, -1 for a length that
// makes no packet.
int bodyLength(const uint8_t* head, int have, int checkType);

}  // namespace brisk::kermit
