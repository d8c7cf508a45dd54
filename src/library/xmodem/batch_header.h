// The YMODEM block 0: a file's name and exact size ahead of its data, or, empty, the end of
// a batch. On the line: the name, NUL, the size in decimal, and after a space each the
// modification time (seconds since 1970, in octal) and the file's mode (octal, as stat
// gives it), NUL, zeros to the end of a 128-byte block, or of a 1024-byte one when the text
// does not fit in 128. Fields after the mode are ignored.
#pragma once

#include <cstdint>
#include <string>

#include <brisklane/platform.h>

namespace brisk::xmodem {

class BatchHeader {
public:
    static constexpr LONG kSizeUnknown = -1;
    static constexpr int64_t kTimeUnknown = 0;
    static constexpr uint32_t kModeUnknown = 0;

    // The header for the file at `path`, sent under its last path part, with its
    // modification time and mode when the file system gives them.
    static BatchHeader forFile(const std::string& path, LONG size);
    // The empty block 0 that closes a batch.
    static BatchHeader closing() { return {}; }
    // What a received block 0 of `size` bytes says.
    static BatchHeader parse(const uint8_t* data, int size);

    const std::string& name() const { return name_; }
    LONG size() const { return size_; }
    int64_t modified() const { return modified_; }
    uint32_t mode() const { return mode_; }
    bool closesBatch() const { return name_.empty(); }
    // The name names a place inside the receiving folder: not absolute, no ".." part.
    bool nameStaysInside() const;
    // The name holds a byte that would act on a terminal or split a line: below 0x20, 0x7F,
    // or a C1 control written in UTF-8 (0xC2 0x80 to 0xC2 0x9F).
    bool nameHasControls() const;
    // Each such byte (a C1 control's two bytes) becomes '_'.
    void mapControls();

    // Gives the file at `path` the modification time, and with `withMode` the permissions
    // (never setuid, setgid or sticky), that the header carries; what it lacks stays.
    void stamp(const std::string& path, bool withMode) const;

    int blockSize() const;
    // Writes the block's data, blockSize() bytes.
    void fill(uint8_t* data) const;

private:
    std::string name_;
    LONG size_ = kSizeUnknown;
    int64_t modified_ = kTimeUnknown;
    uint32_t mode_ = kModeUnknown;
};

}  // namespace brisk::xmodem
