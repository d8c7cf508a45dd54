#include "library/kermit/packet_reader.h"

#include <vector>

namespace brisk::kermit {

namespace {

constexpr size_t kHeadBytes = 6;  // LEN to HCHECK: enough to tell any packet's length

}  // namespace

int PacketReader::next(uint32_t ms) {
    if (!ahead_.empty()) {
        const uint8_t byte = ahead_.front();
        ahead_.pop_front();
        return byte;
    }
    return xmodem::readByteWithin(handle_, ms, wait_);
}

Read PacketReader::read(int checkType, uint32_t timeoutMs, Packet& packet) {
    int byte = -1;
    do {
        byte = next(timeoutMs);
        if (byte < 0) return Read::TimedOut;
    } while (byte != MARK);
    std::vector<uint8_t> body;
    int length = 0;
    while (length == 0) {
        byte = next(timeoutMs);
        if (byte < 0) return Read::Damaged;
        body.push_back(static_cast<uint8_t>(byte));
        if (byte == MARK) break;
        length = bodyLength(body.data(), static_cast<int>(body.size()), checkType);
        if (body.size() >= kHeadBytes && length == 0) length = -1;
    }
    if (byte != MARK && length > 0) {
        const size_t have = body.size();
        body.resize(static_cast<size_t>(length));
        size_t got = have;
        while (got < body.size() && !ahead_.empty()) {
            body[got++] = ahead_.front();
            ahead_.pop_front();
        }
        got += static_cast<size_t>(xmodem::readBytes(
            handle_, body.data() + got, static_cast<int>(body.size() - got), timeoutMs));
        body.resize(got);
        if (got < static_cast<size_t>(length)) length = -1;
    }
    // A MARK inside is the start of the packet that comes next.
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != MARK) continue;
        ahead_.insert(ahead_.begin(), body.begin() + static_cast<std::ptrdiff_t>(i + 1),
                      body.end());
        ahead_.push_front(MARK);
        return Read::Damaged;
    }
    if (length < 0) return Read::Damaged;
    if (parseBody(body.data(), length, checkType, packet) == Parsed::Whole) return Read::Packet;
    // A Send-Init sent again (its ACK was lost) still has the single-character check.
    const bool sendInit = checkType != 1 && body.size() > 2 && body[2] == kSendInit;
    if (sendInit && parseBody(body.data(), length, 1, packet) == Parsed::Whole) return Read::Packet;
    return Read::Damaged;
}

}  // namespace brisk::kermit
