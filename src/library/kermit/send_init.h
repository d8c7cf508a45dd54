// The Send-Init exchange: the sender's S packet and the receiver's ACK carry the same
// fields, each side's own wishes, and both ends then derive the same agreement from the
// pair. Fields a far end leaves out take the protocol's defaults.
#pragma once

#include <cstdint>
#include <vector>

#include "library/kermit/prefixing.h"

namespace brisk::kermit {

// What one side offers.
struct Offer {
    int maxLength = 80;  // MAXL: the longest short packet it takes (LEN)
    int timeout = 5;     // TIME: seconds after which the other should give up waiting on it
    int padCount = 0;    // NPAD, PADC: padding it needs ahead of each packet
    uint8_t padChar = 0;
    uint8_t eol = '\r';       // EOL: the byte it wants after each packet
    uint8_t control = '#';    // QCTL
    uint8_t eighthBit = 'N';  // QBIN: 'Y' will, 'N' won't, or the prefix it asks for
    int checkType = 1;        // CHKT: 1, 2 or 3
    bool longPackets = false;
    bool windows = false;
    bool attributes = false;
    int window = 1;           // WINDO, 1 to 31
    int maxLongLength = 500;  // MAXLX1 * 95 + MAXLX2

    std::vector<uint8_t> encode() const;
    // What a received S packet's (or its ACK's) data field offers.
    static Offer parse(const std::vector<uint8_t>& field);
};

// What both ends use after the exchange, as seen from `ours`' side.
struct Agreement {
    int checkType = 1;
    Prefixes sending;    // our QCTL and the agreed QBIN
    Prefixes receiving;  // the far end's QCTL and the agreed QBIN
    bool attributes = false;
    int window = 1;
    int sendLimit = 80;  // the longest packet the far end takes (its MAXL or MAXLX)
    bool longPackets = false;
    int timeoutMs = 5000;  // how long we wait for the far end
    uint8_t eol = '\r';
    int padCount = 0;
    uint8_t padChar = 0;

    static Agreement between(const Offer& ours, const Offer& theirs);
};

constexpr int kMaxWindow = 31;

}  // namespace brisk::kermit
