#include "library/zmodem/line_reader.h"

#include <brisklane/platform.h>

#include <algorithm>
#include <cstring>

#include "library/xmodem/byte_io.h"

namespace brisk::zmodem {

namespace {

constexpr int kCancelRun = 5;
constexpr uint32_t kHexLineEnd = 100;  // a hex header's CR and LF follow it at once

uint32_t remaining(uint32_t deadline) {
    const auto left = static_cast<int32_t>(deadline - GetTickCount());
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

constexpr bool flowControl(int byte) {
    const int low = byte & 0x7F;
    return low == 0x11 || low == 0x13;
}

// The bytes that are no plain data where they come: ZDLE and the flow control to drop.
struct SpecialBytes {
    bool is[256] = {};
    constexpr SpecialBytes() {
        for (int b = 0; b < 256; ++b) is[b] = b == ZDLE || flowControl(b);
    }
    constexpr bool operator[](uint8_t b) const { return is[b]; }
};
constexpr SpecialBytes kSpecial;

uint32_t littleEndian(const uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

int hexValue(int c) {
    c &= 0x7F;
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool LineReader::anyWaiting() {
    if (next_ < end_) return true;
    next_ = 0;
    end_ = xmodem::readAvailable(handle_, buffer_, sizeof buffer_, 0);
    return end_ > 0;
}

bool LineReader::headerComing() {
    while (anyWaiting()) {
        if (buffer_[next_] == ZPAD || buffer_[next_] == ZDLE) return true;
        raw(0);
    }
    return false;
}

void LineReader::discardWaiting() {
    next_ = end_ = 0;
    cans_ = 0;
    xmodem::dropWaiting(handle_);
}

void LineReader::skipLineEnd(uint32_t ms) {
    for (const int expected : {0x0D, 0x0A, 0x11}) {
        if (next_ == end_) {
            next_ = 0;
            end_ = xmodem::readAvailable(handle_, buffer_, sizeof buffer_, expected == 0x11 ? 0 : ms);
            if (end_ == 0) return;
        }
        if ((buffer_[next_] & 0x7F) != expected) return;
        raw(0);
    }
}

int LineReader::raw(uint32_t ms) {
    if (next_ == end_) {
        next_ = 0;
        end_ = ms == 0 ? 0 : xmodem::readAvailable(handle_, buffer_, sizeof buffer_, ms);
        if (end_ == 0) return kTimedOut;
    }
    const uint8_t byte = buffer_[next_++];
    cans_ = byte == ZDLE ? cans_ + 1 : 0;
    return cans_ >= kCancelRun ? kCancelled : byte;
}

int LineReader::decoded(uint32_t ms) {
    for (;;) {
        int c = raw(ms);
        if (c < 0) return c;
        if (c != ZDLE) {
            if (flowControl(c)) continue;  // never sent plain: the line's flow control
            return c;
        }
        do {
            c = raw(ms);
        } while (c >= 0 && flowControl(c));
        if (c < 0) return c;
        switch (c) {
        case ZCRCE:
        case ZCRCG:
        case ZCRCQ:
        case ZCRCW:
            return kFrameEnd | c;
        case ZRUB0:
            return 0x7F;
        case ZRUB1:
            return 0xFF;
        default:
            if ((c & 0x60) == 0x40) return c ^ 0x40;
            return kBadEscape;
        }
    }
}

bool LineReader::decodedBytes(uint8_t* out, int count, uint32_t ms, Read& status) {
    for (int i = 0; i < count; ++i) {
        const int c = decoded(ms);
        if (c < 0 || c > 0xFF) {
            status = c == kTimedOut ? Read::TimedOut : c == kCancelled ? Read::Cancelled : Read::Bad;
            return false;
        }
        out[i] = static_cast<uint8_t>(c);
    }
    return true;
}

int LineReader::rawBy(uint32_t deadline) { return raw(next_ < end_ ? 0 : remaining(deadline)); }

bool LineReader::hexByte(uint32_t deadline, uint8_t& value) {
    const int high = rawBy(deadline);
    const int low = high < 0 ? high : rawBy(deadline);
    if (low < 0 || hexValue(high) < 0 || hexValue(low) < 0) return false;
    value = static_cast<uint8_t>(hexValue(high) << 4 | hexValue(low));
    return true;
}

HeaderRead LineReader::header(uint32_t ms, size_t garbageLimit) {
    const uint32_t deadline = GetTickCount() + ms;
    HeaderRead read;
    size_t garbage = 0;
    for (;;) {
        int c = rawBy(deadline);
        if (c == kCancelled) read.status = Read::Cancelled;
        if (c < 0) return read;
        if (c != ZPAD) {
            if (++garbage > garbageLimit) {
                read.status = Read::Bad;
                return read;
            }
            continue;
        }
        do {
            c = rawBy(deadline);
        } while (c == ZPAD);
        if (c == ZDLE) c = rawBy(deadline);
        if (c == kCancelled) read.status = Read::Cancelled;
        if (c < 0) return read;
        uint8_t body[9];
        bool whole = false;
        if (c == ZHEX) {
            whole = true;
            for (int i = 0; i < 7 && whole; ++i) whole = hexByte(deadline, body[i]);
            if (whole) {
                whole = crc16Of(body, 5) == (body[5] << 8 | body[6]);
                // A subpacket may follow (lrzsz sends ZSINIT so): it starts after the line end.
                skipLineEnd(kHexLineEnd);
            }
        } else if (c == ZBIN || c == ZBIN32) {
            read.crc32 = c == ZBIN32;
            Read status = Read::Bad;
            if (!decodedBytes(body, read.crc32 ? 9 : 7, remaining(deadline), status)) {
                read.status = status == Read::TimedOut ? Read::Bad : status;
                return read;
            }
            if (read.crc32) {
                whole = crc32Of(body, 5) == littleEndian(body + 5);
            } else {
                whole = crc16Of(body, 5) == (body[5] << 8 | body[6]);
            }
        } else {
            garbage += 2;
            continue;  // a ZPAD in noise or data: look on
        }
        read.status = whole ? Read::Ok : Read::Bad;
        read.header.type = body[0];
        for (int i = 0; i < 4; ++i) read.header.bytes[i] = body[1 + i];
        traceHeader(whole ? "read" : "damaged", read.header);
        return read;
    }
}

size_t LineReader::plainRun(uint8_t* out, size_t room) {
    const uint8_t* const from = buffer_ + next_;
    const size_t most = std::min(room, static_cast<size_t>(end_ - next_));
    size_t count = 0;
    while (count < most && !kSpecial[from[count]]) ++count;
    if (count == 0) return 0;
    std::memcpy(out, from, count);
    next_ += static_cast<int>(count);
    cans_ = 0;
    return count;
}

SubpacketRead LineReader::subpacket(uint8_t* out, bool crc32, uint32_t ms) {
    SubpacketRead read;
    for (;;) {
        read.length += plainRun(out + read.length, kLongestSubpacket - read.length);
        const int c = decoded(ms);
        if (c >= 0 && c <= 0xFF) {
            if (read.length == kLongestSubpacket) {
                read.status = Read::Bad;
                return read;
            }
            out[read.length++] = static_cast<uint8_t>(c);
            continue;
        }
        if (c < 0) {
            read.status = c == kTimedOut ? Read::TimedOut : c == kCancelled ? Read::Cancelled : Read::Bad;
            return read;
        }
        read.end = static_cast<uint8_t>(c & 0xFF);
        break;
    }
    uint8_t check[4];
    if (!decodedBytes(check, crc32 ? 4 : 2, ms, read.status)) return read;
    bool matches;
    if (crc32) {
        matches = crc32Of(out, read.length, &read.end, 1) == littleEndian(check);
    } else {
        matches = crc16Of(out, read.length, &read.end, 1) == (check[0] << 8 | check[1]);
    }
    read.status = matches ? Read::Ok : Read::Bad;
    return read;
}

}  // namespace brisk::zmodem
