// The YMODEM block 0: a file's name and exact size ahead of its data, or, empty, the end of
// a batch. On the line: the name, NUL, the size in decimal (other fields after a space are
// ignored), NUL, zeros to the end of a 128-byte block, or of a 1024-byte one when the text
// does not fit in 128.
#pragma once

#include <cstdint>
#include <string>

#include <brisklane/platform.h>

namespace brisk::xmodem {

// A file name a sender gave names a place inside the receiving folder: not empty, not
// absolute, no ".." part.
bool nameStaysInside(const std::string& name);

class BatchHeader {
public:
    static constexpr LONG kSizeUnknown = -1;

    // The header for the file at `path`, sent under its last path part.
    static BatchHeader forFile(const std::string& path, LONG size);
    // The empty block 0 that closes a batch.
    static BatchHeader closing() { return {}; }
    // What a received block 0 of `size` bytes says.
    static BatchHeader parse(const uint8_t* data, int size);

    const std::string& name() const { return name_; }
    LONG size() const { return size_; }
    bool closesBatch() const { return name_.empty(); }
    // The name names a place inside the receiving folder: not absolute, no ".." part.
    bool nameStaysInside() const { return xmodem::nameStaysInside(name_); }

    int blockSize() const;
    // Writes the block's data, blockSize() bytes.
    void fill(uint8_t* data) const;

private:
    std::string name_;
    LONG size_ = kSizeUnknown;
};

}  // namespace brisk::xmodem
