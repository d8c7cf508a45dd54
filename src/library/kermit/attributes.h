// The A packet: what the sender tells of a file ahead of its data, in printable text that
// goes without prefixes. Each attribute goes as
// its tag, its length (toChar) and its text: '1' the size in bytes, '#' the modification
// time as "yyyymmdd hh:mm:ss" (local time), '"' the type ("B8": binary, 8-bit bytes; "A...":
// text). A receiver takes the time (the file gets it) and the type; the size is for the
// far end's own use (its progress, its room for the file).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace brisk::kermit {

struct FileAttributes {
    std::optional<int64_t> size;  // sent, not taken from a far end
    std::optional<std::time_t> modified;
    bool text = false;  // the sender declared the file text

    // The data field of the A packet for a binary file: type, size and time when known,
    // as many of them as fit in `capacity` characters.
    std::vector<uint8_t> encode(int capacity) const;
    // What an A packet's data says; attributes this side does not use are skipped.
    static FileAttributes parse(const std::vector<uint8_t>& field);
};

}  // namespace brisk::kermit
