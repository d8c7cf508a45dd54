// Where a receiver puts the data it accepted: the interface of every receive's sink, and
// the file being received, written a buffer's worth at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <brisklane/platform.h>

namespace brisk::xmodem {

// What a prompt receive gathers before it writes to the file.
constexpr size_t kFileBuffer = 32 * 1024;

// Where the data of accepted blocks goes.
class BlockSink {
public:
    enum class Stored {
        Kept,     // on to the next block
        Last,     // the block stands alone (a YMODEM block 0): the run ends after its ACK
        Failed,   // the file could not take it
        Refused,  // the block names a file that may not be written
    };
    virtual ~BlockSink() = default;
    virtual Stored store(const uint8_t* data, int size, bool repeat) = 0;
    // Everything stored is where it belongs (before the end is acknowledged).
    virtual bool finish() { return true; }
    // The file has all the size its sender declared.
    virtual bool whole() const { return true; }
};

// The file being received: each block written whole, or, when the sender declared the
// size, only up to it. A repeat goes over the block written last. The blocks are written a
// buffer's worth at a time (a transfer that ends early still writes what was acknowledged);
// with a buffer of 0, as the classic receive has it, each block at once, so that a block the
// file cannot take is the one that cancels.
class FileSink final : public BlockSink {
public:
    // `size`: the declared size, or BatchHeader::kSizeUnknown for all that arrives.
    FileSink(HFILE file, LONG size, size_t buffer) : file_(file), left_(size), buffer_(buffer) {}
    ~FileSink() override { flush(); }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    Stored store(const uint8_t* data, int size, bool repeat) override;
    bool finish() override { return flush(); }
    bool whole() const override;
    LONG stored() const { return stored_; }

private:
    bool flush();

    HFILE file_;
    LONG left_;
    size_t buffer_;
    std::vector<uint8_t> pending_;
    bool lastPending_ = false;  // the block stored last is still in pending_
    LONG lastWritten_ = 0;
    LONG stored_ = 0;  // the file's bytes so far
};

}  // namespace brisk::xmodem
