#include "library/zmodem/frame.h"

#include <string>

#include "library/core/reflected_crc.h"
#include "library/core/trace_line.h"
#include "library/xmodem/block.h"

namespace brisk::zmodem {

namespace {

constexpr uint8_t XON = 0x11;
constexpr uint8_t XOFF = 0x13;
constexpr uint8_t DLE = 0x10;
constexpr uint8_t CR = 0x0D;
constexpr char kHexDigits[] = "0123456789abcdef";

using Crc32 = ReflectedCrc<uint32_t, 0xEDB88320u>;

}  // namespace

void traceHeader(const char* way, const Header& header) {
    traceLine(BRISK_TRACE_TRANSFER, [&] {
        return std::string("ZMODEM ") + way + " header " + std::to_string(header.type) + " at " +
               std::to_string(header.position());
    });
}

Header Header::at(uint8_t type, uint32_t position) {
    Header header;
    header.type = type;
    for (int i = 0; i < 4; ++i) header.bytes[i] = static_cast<uint8_t>(position >> (8 * i));
    return header;
}

Header Header::withFlags(uint8_t type, uint8_t zf0, uint8_t zf1) {
    Header header;
    header.type = type;
    header.bytes[3] = zf0;
    header.bytes[2] = zf1;
    return header;
}

uint32_t Header::position() const {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint16_t crc16Of(const uint8_t* bytes, size_t count, const uint8_t* tail, size_t tailCount) {
    static constexpr uint8_t kZeros[2] = {0, 0};
    uint16_t reg = xmodem::crc16Update(0, bytes, count);
    reg = xmodem::crc16Update(reg, tail, tailCount);
    return xmodem::crc16Update(reg, kZeros, 2);  // two zeros shift the register's check out
}

uint32_t crc32Of(const uint8_t* bytes, size_t count, const uint8_t* tail, size_t tailCount) {
    return ~Crc32::update(Crc32::update(0xFFFFFFFFu, bytes, count), tail, tailCount);
}

void Encoder::setEscapeAll(bool all) {
    escapeAll_ = all;
    for (int b = 0; b < 256; ++b) {
        const auto low = static_cast<uint8_t>(b & 0x7F);
        escaped_[b] = low == ZDLE || low == DLE || low == XON || low == XOFF || (all && (b & 0x60) == 0);
    }
}

void Encoder::put(uint8_t byte) {
    // A CR after '@' would read as a command to some network terminal servers.
    if (escaped_[byte] || ((byte & 0x7F) == CR && (last_ & 0x7F) == '@')) {
        out_.push_back(ZDLE);
        byte ^= 0x40;
    }
    out_.push_back(byte);
    last_ = byte;
}

// Runs of bytes that need no escape go out at once; a CR, escaped or not by the byte
// before it, goes through put.
void Encoder::putAll(const uint8_t* bytes, size_t count) {
    size_t i = 0;
    while (i < count) {
        size_t end = i;
        while (end < count && !escaped_[bytes[end]] && (bytes[end] & 0x7F) != CR) ++end;
        if (end > i) {
            out_.insert(out_.end(), bytes + i, bytes + end);
            last_ = bytes[end - 1];
            i = end;
        }
        if (i < count) put(bytes[i++]);
    }
}

void Encoder::putCheck(const uint8_t* bytes, size_t count, const uint8_t* tail, size_t tailCount,
                       bool crc32) {
    if (crc32) {
        const uint32_t crc = crc32Of(bytes, count, tail, tailCount);
        for (int i = 0; i < 4; ++i) put(static_cast<uint8_t>(crc >> (8 * i)));
        return;
    }
    const uint16_t crc = crc16Of(bytes, count, tail, tailCount);
    put(static_cast<uint8_t>(crc >> 8));
    put(static_cast<uint8_t>(crc));
}

void Encoder::hexHeader(const Header& header) {
    const uint16_t crc = crc16Of(&header.type, 1, header.bytes, 4);
    const uint8_t body[7] = {header.type, header.bytes[0], header.bytes[1], header.bytes[2],
                             header.bytes[3], static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)};
    out_.insert(out_.end(), {ZPAD, ZPAD, ZDLE, ZHEX});
    for (const uint8_t byte : body) {
        out_.push_back(static_cast<uint8_t>(kHexDigits[byte >> 4]));
        out_.push_back(static_cast<uint8_t>(kHexDigits[byte & 0x0F]));
    }
    // CR, LF with its high bit set; XON to undo a stray XOFF, except where the session ends
    // or the sender's answer is awaited.
    out_.insert(out_.end(), {CR, 0x8A});
    if (header.type != ZFIN && header.type != ZACK) out_.push_back(XON);
    last_ = 0;
}

void Encoder::binaryHeader(const Header& header, bool crc32) {
    out_.insert(out_.end(), {ZPAD, ZDLE, crc32 ? ZBIN32 : ZBIN});
    last_ = 0;
    put(header.type);
    putAll(header.bytes, 4);
    putCheck(&header.type, 1, header.bytes, 4, crc32);
}

void Encoder::subpacket(const uint8_t* data, size_t count, uint8_t end, bool crc32) {
    out_.reserve(out_.size() + 2 * count + 16);
    putAll(data, count);
    out_.push_back(ZDLE);
    out_.push_back(end);
    last_ = end;
    putCheck(data, count, &end, 1, crc32);
}

}  // namespace brisk::zmodem
