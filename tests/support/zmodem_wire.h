// ZMODEM's wire as the tests build and read it, written from the protocol's description
// and sharing no code with the library's engine: the two CRCs (bit by bit), ZDLE
// escaping, hex and binary headers, data subpackets, and the reading of a header or a
// subpacket at a given place in a byte stream. The simulated peer and the fuzz harnesses
// frame with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace brisk::test::zmodem_wire {

constexpr uint8_t kPad = '*';
constexpr uint8_t kZdle = 0x18;
enum : uint8_t {
    kRqinit = 0, kRinit = 1, kSinit = 2, kAck = 3, kFile = 4, kSkip = 5, kNak = 6, kAbort = 7,
    kFin = 8, kRpos = 9, kData = 10, kEof = 11, kFerr = 12, kCrc = 13, kChallenge = 14,
    kCompl = 15, kCan = 16, kFreecnt = 17, kCommand = 18,
};
// The ends of a data subpacket, after ZDLE.
constexpr uint8_t kEndE = 'h', kEndG = 'i', kEndQ = 'j', kEndW = 'k';

uint16_t crc16(const std::vector<uint8_t>& bytes);
uint32_t crc32(const std::vector<uint8_t>& bytes);
// A value as ZP0 (low) to ZP3 (high).
std::vector<uint8_t> fourBytes(uint32_t value);
// The check of `covered` as it goes on the line before escaping: CRC-32 low byte first,
// CRC-16 high byte first.
std::vector<uint8_t> checkOf(const std::vector<uint8_t>& covered, bool wide);
bool flowControl(uint8_t byte);

// One byte as it goes on the line inside binary headers and subpackets: ZDLE, DLE, XON
// and XOFF (either parity) escaped always, every other control byte with `escapeAll`.
void put(std::vector<uint8_t>& out, uint8_t byte, bool escapeAll);
// "**", ZDLE, 'B', the type, the value and the CRC-16 in hex digits, CR, LF.
std::vector<uint8_t> hexHeader(uint8_t type, uint32_t value);
std::vector<uint8_t> binaryHeader(uint8_t type, uint32_t value, bool crc32, bool escapeAll);
// The data escaped, ZDLE and `end`, the check of data and end (its first byte spoiled when
// `damaged`).
std::vector<uint8_t> subpacket(const std::vector<uint8_t>& data, uint8_t end, bool crc32, bool escapeAll,
                               bool damaged = false);

// A sound header read at a place in a stream.
struct HeaderAt {
    uint8_t type;
    uint32_t value;
    char format;  // 'A' binary CRC-16, 'B' hex, 'C' binary CRC-32
    size_t end;   // just past its check (a hex header's line end not included)
};
// The header that starts at `offset` with ZPAD (more ZPADs and the ZDLE before the format
// byte may be there or not), if it is sound.
std::optional<HeaderAt> headerAt(const std::vector<uint8_t>& stream, size_t offset);

// A sound data subpacket read at a place in a stream. Plain XON and XOFF are the line's
// and are dropped, as a ZDLE's flow-control followers are.
struct SubpacketAt {
    std::vector<uint8_t> data;
    uint8_t end;
    size_t next;  // just past its check
};
std::optional<SubpacketAt> subpacketAt(const std::vector<uint8_t>& stream, size_t offset, bool crc32);

}  // namespace brisk::test::zmodem_wire
