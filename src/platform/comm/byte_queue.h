// A fixed-size ring of bytes: a device's receive or transmit queue.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brisk::platform {

class ByteQueue {
public:
    explicit ByteQueue(size_t capacity) : ring_(capacity) {}

    size_t size() const { return count_; }
    size_t space() const { return ring_.size() - count_; }
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == ring_.size(); }

    // Appends as many of the bytes as fit; returns how many.
    size_t push(const uint8_t* bytes, size_t count) {
        const size_t n = std::min(count, space());
        if (n == 0) return 0;
        // In at most two pieces: up to the end of the ring, then from its start.
        const size_t tail = (head_ + count_) % ring_.size();
        const size_t first = std::min(n, ring_.size() - tail);
        std::copy_n(bytes, first, ring_.begin() + static_cast<std::ptrdiff_t>(tail));
        std::copy_n(bytes + first, n - first, ring_.begin());
        count_ += n;
        return n;
    }
    // Takes up to `count` bytes from the front; returns how many.
    size_t pop(uint8_t* out, size_t count) {
        const size_t n = peek(out, count);
        drop(n);
        return n;
    }
    // Copies up to `count` bytes from the front without taking them.
    size_t peek(uint8_t* out, size_t count) const {
        const size_t n = std::min(count, count_);
        const size_t first = std::min(n, ring_.size() - head_);
        std::copy_n(ring_.begin() + static_cast<std::ptrdiff_t>(head_), first, out);
        std::copy_n(ring_.begin(), n - first, out + first);
        return n;
    }
    void drop(size_t count) {
        const size_t n = std::min(count, count_);
        head_ = (head_ + n) % ring_.size();
        count_ -= n;
    }
    void clear() { head_ = count_ = 0; }

private:
    std::vector<uint8_t> ring_;
    size_t head_ = 0;
    size_t count_ = 0;
};

}  // namespace brisk::platform
