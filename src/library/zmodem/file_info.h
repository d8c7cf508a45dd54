// The data subpacket of a ZFILE header: the file's name, NUL, then in ASCII its length
// (decimal), its modification time (octal seconds since 1970), its mode (octal), a serial
// number, the files and the bytes still to come, and a closing NUL. A receiver takes what
// is there: everything after the name may be missing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brisk::zmodem {

struct FileInfo {
    static constexpr int64_t kUnknown = -1;

    std::string name;
    int64_t size = kUnknown;
    int64_t modified = kUnknown;  // seconds since 1970
    uint32_t mode = 0;            // 0: not given
    int filesLeft = 0;            // this one included
    int64_t bytesLeft = 0;        // this file's included

    // The file at `path`, sent under its last path part; false when it cannot be looked at.
    static bool describe(const std::string& path, FileInfo& info);
    std::vector<uint8_t> encode() const;
    static FileInfo parse(const uint8_t* data, size_t count);
};

}  // namespace brisk::zmodem
