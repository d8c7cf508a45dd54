#include "library/kermit/prefixing.h"

#include "library/kermit/packet.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace brisk::kermit {

namespace {

bool isControl(uint8_t low) { return low < 32 || low == 127; }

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

// Every byte value's encoding under one pair of prefixes, so that the encoder looks each
// byte up rather than testing it.
struct Encodings {
    std::array<uint8_t, 256> length{};
    std::array<std::array<uint8_t, kLongestEncoding>, 256> bytes{};
};

const Encodings& encodingsFor(const Prefixes& prefixes) {
    static thread_local Encodings table;
    static thread_local std::optional<Prefixes> builtFor;
    if (!builtFor || builtFor->control != prefixes.control || builtFor->eighthBit != prefixes.eighthBit) {
        for (unsigned value = 0; value < 256; ++value) {
            table.length[value] = static_cast<uint8_t>(
                encodeByte(static_cast<uint8_t>(value), prefixes, table.bytes[value].data()));
        }
        builtFor = prefixes;
    }
    return table;
}

}  // namespace

int encodeData(const uint8_t* in, int count, const Prefixes& prefixes, int capacity,
               std::vector<uint8_t>& out) {
    const Encodings& encodings = encodingsFor(prefixes);
    // Written through a pointer into room made at once (with slack for a whole encoding
    // written past the end), then cut to what was used.
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(std::max(capacity, 0) + kLongestEncoding));
    uint8_t* field = out.data() + start;
    int taken = 0;
    int used = 0;
    while (taken < count) {
        const uint8_t byte = in[taken];
        const int n = encodings.length[byte];
        if (used + n > capacity) break;
        std::memcpy(field + used, encodings.bytes[byte].data(), kLongestEncoding);
        used += n;
        ++taken;
    }
    out.resize(start + static_cast<size_t>(used));
    return taken;
}

bool decodeData(const std::vector<uint8_t>& field, const Prefixes& prefixes,
                std::vector<uint8_t>& out) {
    // No byte decodes to more than one: room for the whole field, cut to what was used.
    const size_t size = field.size();
    const size_t start = out.size();
    out.resize(start + size);
    uint8_t* bytes = out.data() + start;
    size_t made = 0;
    for (size_t i = 0; i < size; ++i) {
        uint8_t c = field[i];
        if (c != prefixes.control && (prefixes.eighthBit == 0 || c != prefixes.eighthBit)) {
            bytes[made++] = c;
            continue;
        }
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
        bytes[made++] = static_cast<uint8_t>(c | high);
    }
    out.resize(start + made);
    return true;
}

}  // namespace brisk::kermit
