// The receiving half of a ZMODEM side: bytes taken from the device a queue's worth at a
// time, headers and data subpackets read from them (ZDLE escapes undone, checks tested),
// and five CANs in a row seen as the far end's cancel wherever they come.
#pragma once

#include <cstddef>
#include <cstdint>

#include "library/zmodem/frame.h"

namespace brisk::zmodem {

enum class Read {
    Ok,
    TimedOut,   // nothing, or not all of it, within the wait (or a cancel here, a lost device)
    Cancelled,  // the far end sent CAN five times
    Bad,        // damaged: a check that fails, an escape that means nothing, too long
};

struct HeaderRead {
    Read status = Read::TimedOut;
    Header header;
    bool crc32 = false;  // a ZBIN32 header: its data subpackets carry CRC-32 too
};

struct SubpacketRead {
    Read status = Read::TimedOut;
    uint8_t end = 0;  // ZCRCE, ZCRCG, ZCRCQ or ZCRCW
    size_t length = 0;
};

class LineReader {
public:
    explicit LineReader(int16_t handle) : handle_(handle) {}

    // The next header, skipping what comes before its ZPAD, within `ms`. More than
    // `garbageLimit` bytes that start no header read as Bad.
    HeaderRead header(uint32_t ms, size_t garbageLimit);
    // A data subpacket into `out` (kLongestSubpacket bytes), each byte within `ms`.
    SubpacketRead subpacket(uint8_t* out, bool crc32, uint32_t ms);
    // Takes what the device holds without waiting: whether any byte is there to read.
    bool anyWaiting();
    // Takes what the device holds without waiting and drops each byte that starts no
    // header: whether a header (or a cancel) is coming.
    bool headerComing();
    // Drops what was read and what the device holds now: answers to a stream that is
    // being started again.
    void discardWaiting();
    // Takes what ends a hex header: CR and LF (with or without the high bit), each awaited
    // up to `ms`, then an XON when it is there already; any other byte stays.
    void skipLineEnd(uint32_t ms);
    // The next byte as it came, within `ms`; -1 when none came.
    int byte(uint32_t ms) { return raw(ms) >= 0 ? buffer_[next_ - 1] : -1; }

private:
    static constexpr int kTimedOut = -1;
    static constexpr int kCancelled = -2;
    static constexpr int kBadEscape = -3;
    static constexpr int kFrameEnd = 0x100;  // or'ed with the end's code

    int raw(uint32_t ms);
    // raw() waiting until `deadline` when nothing is read already: a byte read already
    // costs no look at the clock, whose reads within one tick make the caller wait for
    // the next.
    int rawBy(uint32_t deadline);
    int decoded(uint32_t ms);
    bool hexByte(uint32_t deadline, uint8_t& value);
    bool decodedBytes(uint8_t* out, int count, uint32_t ms, Read& status);
    // Copies the plain bytes (no ZDLE, no XON or XOFF) read already and waiting here to
    // `out`, up to `room`, at once: the count.
    size_t plainRun(uint8_t* out, size_t room);

    int16_t handle_;
    uint8_t buffer_[8192];
    int next_ = 0;
    int end_ = 0;
    int cans_ = 0;  // CANs in a row, up to the byte read last
};

}  // namespace brisk::zmodem
