#include "library/kermit/send_init.h"

#include <algorithm>

#include "library/kermit/packet.h"

namespace brisk::kermit {

namespace {

constexpr int kCapasLong = 2;
constexpr int kCapasWindows = 4;
constexpr int kCapasAttributes = 8;
constexpr int kCapasMore = 1;  // another capability byte follows

// A character that may serve as the 8th-bit prefix.
bool isPrefixChar(uint8_t c) { return (c >= 33 && c <= 62) || (c >= 96 && c <= 126); }

}  // namespace

std::vector<uint8_t> Offer::encode() const {
    const int capas = (longPackets ? kCapasLong : 0) | (windows ? kCapasWindows : 0) |
                      (attributes ? kCapasAttributes : 0);
    return {toChar(maxLength),
            toChar(timeout),
            toChar(padCount),
            controlTwin(padChar),
            toChar(eol),
            control,
            eighthBit,
            static_cast<uint8_t>('0' + checkType),
            ' ',  // REPT: no repeat counts
            toChar(capas),
            toChar(window),
            toChar(maxLongLength / 95),
            toChar(maxLongLength % 95)};
}

Offer Offer::parse(const std::vector<uint8_t>& field) {
    Offer offer;
    const auto at = [&field](size_t i) -> int { return i < field.size() ? field[i] : -1; };
    const auto number = [&](size_t i, int fallback, int low, int high) {
        const int c = at(i);
        if (c < 0) return fallback;
        const int value = unChar(static_cast<uint8_t>(c));
        return value >= low && value <= high ? value : fallback;
    };
    offer.maxLength = number(0, 80, 10, kShortLengthLimit);
    offer.timeout = number(1, 5, 0, 94);
    offer.padCount = number(2, 0, 0, 94);
    if (at(3) >= 0) offer.padChar = controlTwin(static_cast<uint8_t>(at(3)));
    offer.eol = static_cast<uint8_t>(number(4, '\r', 1, 31));
    if (at(5) > 32 && at(5) < 127) offer.control = static_cast<uint8_t>(at(5));
    if (at(6) >= 0) offer.eighthBit = static_cast<uint8_t>(at(6));
    if (at(7) >= '1' && at(7) <= '3') offer.checkType = at(7) - '0';
    // REPT (8) is left unused: this side offers none, so none is agreed.
    size_t i = 9;
    int capas = 0;
    if (at(i) >= 0) {
        capas = std::max(unChar(static_cast<uint8_t>(at(i))), 0);
        while (at(i) >= 0 && (unChar(static_cast<uint8_t>(at(i))) & kCapasMore) != 0) ++i;
        ++i;
    }
    offer.longPackets = (capas & kCapasLong) != 0;
    offer.windows = (capas & kCapasWindows) != 0;
    offer.attributes = (capas & kCapasAttributes) != 0;
    offer.window = number(i, 1, 1, kMaxWindow);
    if (at(i + 1) >= 0 && at(i + 2) >= 0) {
        offer.maxLongLength = std::clamp(number(i + 1, 0, 0, 94) * 95 + number(i + 2, 0, 0, 94), 10,
                                         kLongLengthLimit);
    }
    return offer;
}

Agreement Agreement::between(const Offer& ours, const Offer& theirs) {
    Agreement agreed;
    agreed.checkType = ours.checkType == theirs.checkType ? ours.checkType : 1;
    agreed.sending.control = ours.control;
    agreed.receiving.control = theirs.control;
    // 8th-bit prefixing: one side names the prefix, the other agrees with 'Y' or the same.
    const uint8_t a = ours.eighthBit;
    const uint8_t b = theirs.eighthBit;
    uint8_t eighthBit = 0;
    if (isPrefixChar(a) && (b == 'Y' || b == a)) eighthBit = a;
    if (isPrefixChar(b) && a == 'Y') eighthBit = b;
    agreed.sending.eighthBit = eighthBit;
    agreed.receiving.eighthBit = eighthBit;
    agreed.attributes = ours.attributes && theirs.attributes;
    agreed.window = ours.windows && theirs.windows ? std::min(ours.window, theirs.window) : 1;
    agreed.longPackets = ours.longPackets && theirs.longPackets;
    agreed.sendLimit = agreed.longPackets ? theirs.maxLongLength : theirs.maxLength;
    agreed.timeoutMs = (theirs.timeout > 0 ? theirs.timeout : ours.timeout) * 1000;
    agreed.eol = theirs.eol;
    agreed.padCount = theirs.padCount;
    agreed.padChar = theirs.padChar;
    return agreed;
}

}  // namespace brisk::kermit
