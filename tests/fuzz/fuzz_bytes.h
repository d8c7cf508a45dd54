// Reads a fuzz input as a stream of small values; past the end every read gives 0, so any
// input is a whole script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace brisk::fuzz {

class FuzzBytes {
public:
    FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
    uint32_t dword() { return word() | uint32_t{word()} << 16; }
    std::vector<uint8_t> bytes(size_t count) {
        std::vector<uint8_t> out;
        while (out.size() < count && !empty()) out.push_back(byte());
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Writes bytes as hex to standard error under a title, to triage a reproducer.
inline void dump(const char* title, const std::vector<uint8_t>& bytes) {
    std::fprintf(stderr, "%s (%zu bytes):", title, bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) std::fprintf(stderr, "%s%02x", i % 32 == 0 ? "\n  " : " ", bytes[i]);
    std::fprintf(stderr, "\n");
}

// The oracle's verdict: a broken promise ends the run as a crash, which the fuzzer keeps.
[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "oracle: %s\n", what);
    std::abort();
}

}  // namespace brisk::fuzz
