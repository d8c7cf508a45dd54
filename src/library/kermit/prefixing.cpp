#include "library/kermit/prefixing.h"

#include "library/kermit/packet.h"

#include <algorithm>

namespace brisk::kermit {

namespace {

bool isControl(uint8_t low) { return low < 32 || low == 127; }

// A byte that goes as it is: not a control byte nor a prefix character, and without the 8th
// bit when that takes a prefix.
bool goesPlain(uint8_t byte, const Prefixes& prefixes) {
    const uint8_t low = byte & 0x7F;
    if (prefixes.eighthBit != 0 && ((byte & 0x80) != 0 || low == prefixes.eighthBit)) return false;
    return !isControl(low) && low != prefixes.control;
}

int encodeByte(uint8_t byte, const Prefixes& prefixes, uint8_t* out) {
    int n = 0;
    if (prefixes.eighthBit != 0 && (byte & 0x80) != 0) {
        out[n++] = prefixes.eighthBit;
        byte &= 0x7F;
    }
    const uint8_t low = byte & 0x7F;
    if (isControl(low)) {
        out[n++] = prefixes.control;
        out[n++] = controlTwin(byte);
    } else if (low == prefixes.control || (prefixes.eighthBit != 0 && low == prefixes.eighthBit)) {
        out[n++] = prefixes.control;
        out[n++] = byte;
    } else {
        out[n++] = byte;
    }
    return n;
}

}  // namespace

int encodeData(const uint8_t* in, int count, const Prefixes& prefixes, int capacity,
               std::vector<uint8_t>& out) {
    int taken = 0;
    int used = 0;
    uint8_t encoded[kLongestEncoding];
    while (taken < count && used < capacity) {
        // A run of bytes that go as they are is copied at once.
        int run = taken;
        const int runEnd = taken + std::min(count - taken, capacity - used);
        while (run < runEnd && goesPlain(in[run], prefixes)) ++run;
        if (run > taken) {
            out.insert(out.end(), in + taken, in + run);
            used += run - taken;
            taken = run;
            continue;
        }
        const int n = encodeByte(in[taken], prefixes, encoded);
        if (used + n > capacity) break;
        out.insert(out.end(), encoded, encoded + n);
        used += n;
        ++taken;
    }
    return taken;
}

bool decodeData(const std::vector<uint8_t>& field, const Prefixes& prefixes,
                std::vector<uint8_t>& out) {
    const size_t size = field.size();
    out.reserve(out.size() + size);
    const auto isPrefix = [&prefixes](uint8_t c) {
        return c == prefixes.control || (prefixes.eighthBit != 0 && c == prefixes.eighthBit);
    };
    for (size_t i = 0; i < size; ++i) {
        // A run with no prefix in it is copied at once.
        size_t run = i;
        while (run < size && !isPrefix(field[run])) ++run;
        if (run > i) {
            out.insert(out.end(), field.begin() + static_cast<std::ptrdiff_t>(i),
                       field.begin() + static_cast<std::ptrdiff_t>(run));
            i = run;
            if (i == size) break;
        }
        uint8_t c = field[i];
        uint8_t high = 0;
        if (prefixes.eighthBit != 0 && c == prefixes.eighthBit) {
            if (++i == size) return false;
            high = 0x80;
            c = field[i];
        }
        if (c == prefixes.control) {
            if (++i == size) return false;
            c = field[i];
            const uint8_t low = c & 0x7F;
            // The twins of the control bytes: '?' (of 127) and '@' to '_'.
            if (low >= '?' && low <= '_') c = controlTwin(c);
        }
        out.push_back(static_cast<uint8_t>(c | high));
    }
    return true;
}

}  // namespace brisk::kermit
