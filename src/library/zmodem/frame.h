// ZMODEM on the line: frame types, headers (hex, binary with CRC-16, binary with CRC-32),
// data subpackets and the ZDLE escaping that keeps flow-control and other special bytes
// off the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brisk::zmodem {

constexpr uint8_t ZPAD = '*';
constexpr uint8_t ZDLE = 0x18;  // also CAN: five in a row cancel the session
constexpr uint8_t ZBIN = 'A';   // binary header, CRC-16
constexpr uint8_t ZHEX = 'B';   // hex header, CRC-16
constexpr uint8_t ZBIN32 = 'C';  // binary header, CRC-32

enum FrameType : uint8_t {
    ZRQINIT = 0,
    ZRINIT = 1,
    ZSINIT = 2,
    ZACK = 3,
    ZFILE = 4,
    ZSKIP = 5,
    ZNAK = 6,
    ZABORT = 7,
    ZFIN = 8,
    ZRPOS = 9,
    ZDATA = 10,
    ZEOF = 11,
    ZFERR = 12,
    ZCRC = 13,
    ZCHALLENGE = 14,
    ZCOMPL = 15,
    ZCAN = 16,
    ZFREECNT = 17,
    ZCOMMAND = 18,
};

// The ends of a data subpacket, each after ZDLE.
constexpr uint8_t ZCRCE = 'h';  // the frame ends, no answer
constexpr uint8_t ZCRCG = 'i';  // more follows, no answer
constexpr uint8_t ZCRCQ = 'j';  // more follows, answer with ZACK
constexpr uint8_t ZCRCW = 'k';  // the frame ends, answer with ZACK
constexpr uint8_t ZRUB0 = 'l';  // after ZDLE: 0x7F
constexpr uint8_t ZRUB1 = 'm';  // after ZDLE: 0xFF

// ZRINIT's ZF0: what the receiver can do.
constexpr uint8_t CANFDX = 0x01;   // full duplex
constexpr uint8_t CANOVIO = 0x02;  // receives while it writes the file
constexpr uint8_t CANFC32 = 0x20;  // CRC-32 frames
constexpr uint8_t ESCCTL = 0x40;   // wants every control byte escaped
// ZSINIT's ZF0: the sender wants every control byte escaped.
constexpr uint8_t TESCCTL = 0x40;
// ZFILE's ZF0: the conversion asked for.
constexpr uint8_t ZCBIN = 1;
constexpr uint8_t ZCRESUM = 3;  // continue a file the receiver holds shorter

constexpr size_t kLongestSubpacket = 8192;  // the most any sender puts in one subpacket

// A header: its type and four bytes, ZP0 to ZP3 as they go on the line. A position is
// ZP0 (low) to ZP3 (high); flags are ZF0 = ZP3 down to ZF3 = ZP0.
struct Header {
    uint8_t type = 0;
    uint8_t bytes[4] = {};

    static Header at(uint8_t type, uint32_t position);
    static Header withFlags(uint8_t type, uint8_t zf0, uint8_t zf1 = 0);
    uint32_t position() const;
    uint8_t flag(int index) const { return bytes[3 - index]; }
};

// A header on the trace channel (category transfer): "sent", "read" or "damaged", its type
// and position.
void traceHeader(const char* way, const Header& header);

// The checks of a header's five bytes or of a subpacket's data followed by its end code:
// CRC-16/XMODEM, sent high byte first, and CRC-32 (the reflected polynomial 0xEDB88320,
// started at all ones, complemented), sent low byte first.
uint16_t crc16Of(const uint8_t* bytes, size_t count, const uint8_t* tail = nullptr, size_t tailCount = 0);
uint32_t crc32Of(const uint8_t* bytes, size_t count, const uint8_t* tail = nullptr, size_t tailCount = 0);

// Builds what goes on the line, ZDLE-escaping every byte of binary headers and data:
// always ZDLE, DLE, XON, XOFF (and their high-bit twins) and a CR after '@'; with
// `escapeAll` every control byte as well.
class Encoder {
public:
    explicit Encoder(bool escapeAll = false) { setEscapeAll(escapeAll); }
    void setEscapeAll(bool all);
    bool escapesAll() const { return escapeAll_; }

    void hexHeader(const Header& header);
    void binaryHeader(const Header& header, bool crc32);
    void subpacket(const uint8_t* data, size_t count, uint8_t end, bool crc32);
    void raw(const uint8_t* bytes, size_t count) { out_.insert(out_.end(), bytes, bytes + count); }

    const std::vector<uint8_t>& bytes() const { return out_; }
    void clear() { out_.clear(); }

private:
    void put(uint8_t byte);
    void putAll(const uint8_t* bytes, size_t count);
    void putCheck(const uint8_t* bytes, size_t count, const uint8_t* tail, size_t tailCount, bool crc32);

    std::vector<uint8_t> out_;
    bool escapeAll_ = false;
    bool escaped_[256] = {};
    uint8_t last_ = 0;
};

}  // namespace brisk::zmodem
