#include "library/kermit/packet.h"

#include "library/core/reflected_crc.h"

namespace brisk::kermit {

namespace {

constexpr int kLongHeader = 5;  // SEQ, TYPE, LENX1, LENX2, HCHECK after LEN

int sum(const uint8_t* bytes, int count) {
    int total = 0;
    for (int i = 0; i < count; ++i) total += bytes[i];
    return total;
}

}  // namespace

uint8_t foldedSum(const uint8_t* bytes, int count) {
    const int s = sum(bytes, count);
    return toChar((s + ((s & 0xC0) >> 6)) & 0x3F);
}

uint16_t crc16Kermit(const uint8_t* bytes, int count) {
    return ReflectedCrc<uint16_t, 0x8408>::update(0, bytes, static_cast<size_t>(count));
}

void blockCheck(const uint8_t* bytes, int count, int checkType, uint8_t* out) {
    if (checkType == 1) {
        out[0] = foldedSum(bytes, count);
    } else if (checkType == 2) {
        const int s = sum(bytes, count) & 0x0FFF;
        out[0] = toChar(s >> 6);
        out[1] = toChar(s & 0x3F);
    } else {
        const uint16_t crc = crc16Kermit(bytes, count);
        out[0] = toChar((crc >> 12) & 0x0F);
        out[1] = toChar((crc >> 6) & 0x3F);
        out[2] = toChar(crc & 0x3F);
    }
}

int dataCapacity(int maxLength, bool longPackets, int checkType) {
    if (!longPackets || maxLength <= kShortLengthLimit)
        return maxLength - 2 - checkLength(checkType);
    // The long header's LENX1, LENX2 and HCHECK are counted in as well: a far end that
    // counts its limit over the whole packet is never sent more than it takes.
    return maxLength - kLongHeader - checkLength(checkType);
}

std::vector<uint8_t> framePacket(int seq, uint8_t type, const uint8_t* data, int count,
                                 int checkType, uint8_t eol, int padCount, uint8_t padChar) {
    std::vector<uint8_t> frame(static_cast<size_t>(padCount), padChar);
    frame.reserve(frame.size() + static_cast<size_t>(count) + 12);
    frame.push_back(MARK);
    const size_t start = frame.size();
    const int check = checkLength(checkType);
    const int shortLength = 2 + count + check;
    if (shortLength <= kShortLengthLimit) {
        frame.push_back(toChar(shortLength));
        frame.push_back(toChar(seq));
        frame.push_back(type);
    } else {
        const int extended = count + check;
        frame.push_back(toChar(0));
        frame.push_back(toChar(seq));
        frame.push_back(type);
        frame.push_back(toChar(extended / 95));
        frame.push_back(toChar(extended % 95));
        frame.push_back(foldedSum(frame.data() + start, kLongHeader));
    }
    frame.insert(frame.end(), data, data + count);
    uint8_t sum[3];
    blockCheck(frame.data() + start, static_cast<int>(frame.size() - start), checkType, sum);
    frame.insert(frame.end(), sum, sum + check);
    if (eol != 0) frame.push_back(eol);
    return frame;
}

int bodyLength(const uint8_t* head, int have, int checkType) {
    if (have < 1) return 0;
    // A LEN up to 95 (DEL) is taken: C-Kermit sends one when its data comes to that.
    const int len = unChar(head[0]);
    if (len < 0 || len > kShortLengthLimit + 1) return -1;
    if (len > 0) return len >= 2 + checkLength(checkType) ? 1 + len : -1;
    if (have < 1 + kLongHeader) return 0;
    if (foldedSum(head, kLongHeader) != head[kLongHeader]) return -1;
    const int x1 = unChar(head[3]);
    const int x2 = unChar(head[4]);
    if (x1 < 0 || x1 > 94 || x2 < 0 || x2 > 94) return -1;
    const int extended = x1 * 95 + x2;
    if (extended < checkLength(checkType)) return -1;
    return 1 + kLongHeader + extended;
}

Parsed parseBody(const uint8_t* bytes, int count, int checkType, Packet& packet) {
    if (bodyLength(bytes, count, checkType) != count) return Parsed::Damaged;
    const int check = checkLength(checkType);
    uint8_t expected[3];
    blockCheck(bytes, count - check, checkType, expected);
    for (int i = 0; i < check; ++i) {
        if (expected[i] != bytes[count - check + i]) return Parsed::Damaged;
    }
    const int seq = unChar(bytes[1]);
    if (seq < 0 || seq >= kSequences) return Parsed::Damaged;
    const int dataStart = unChar(bytes[0]) == 0 ? 1 + kLongHeader : 3;
    packet.seq = seq;
    packet.type = bytes[2];
    packet.data.assign(bytes + dataStart, bytes + count - check);
    return Parsed::Whole;
}

}  // namespace brisk::kermit
