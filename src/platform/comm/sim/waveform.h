// What one transmitter has put on a wire: its frames in time order, and the UART at the
// other end that samples them with its own rate and framing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/comm/sim/framing.h"
#include "platform/comm/sim/line_end.h"

namespace brisk::sim {

constexpr uint64_t kOpenEnd = kNever;

struct Frame {
    uint64_t startNs;
    uint64_t endNs;  // kOpenEnd while a break is still held
    uint32_t baud;
    uint16_t levels;  // the active bits (Framing::levels); the stop bits are high
    uint8_t activeBits;
    uint8_t byte;
    bool isBreak;  // the line held low throughout

    bool levelAt(uint64_t ns) const;
};

class Waveform {
public:
    void add(const Frame& frame);
    // Ends a break that is held (at `ns`, or at its start if that is later).
    void endBreak(uint64_t ns);
    bool levelAt(uint64_t ns) const;
    // The first change from high to low at or after `fromNs` in what is known of the line
    // (kNever: none yet).
    uint64_t fallingEdge(uint64_t fromNs) const;
    // Drops the frames that ended at or before `ns`, keeping how the line stood after them.
    void forgetBefore(uint64_t ns);
    bool empty() const { return head_ == frames_.size(); }
    const Frame& front() const { return frames_[head_]; }
    const Frame& at(size_t i) const { return frames_[head_ + i]; }
    void popFront() { forget(); }
    size_t size() const { return frames_.size() - head_; }
    // Changes whenever the known line changes.
    uint64_t version() const { return version_; }

private:
    void forget();

    std::vector<Frame> frames_;  // from head_ on: the frames still known
    size_t head_ = 0;
    uint64_t forgottenEndNs_ = 0;  // where the last dropped frame ended
    bool forgottenLevel_ = true;   // and the level it left the line at
    uint64_t version_ = 0;
};

struct Reading {
    uint8_t byte;
    UINT errors;
};

// A receiving UART: it waits for a falling edge, then samples the middle of each bit.
class UartReceiver {
public:
    explicit UartReceiver(uint64_t readyNs) : readyNs_(readyNs) {}
    // When the next frame that has begun on the wire will have been read (kNever: none).
    uint64_t nextDoneNs(const Waveform& wave, const Framing& framing) const;
    // Reads that frame (nothing for a start bit that was only a glitch) and is ready again
    // from the middle of its stop bit.
    std::optional<Reading> read(const Waveform& wave, const Framing& framing);
    uint64_t readyNs() const { return readyNs_; }

private:
    uint64_t edge(const Waveform& wave) const;

    uint64_t readyNs_;
    // The falling edge last found, for the line and ready time it was found for.
    mutable struct {
        uint64_t version = ~uint64_t{0};
        uint64_t readyNs = 0;
        uint64_t edge = kNever;
    } found_;
};

}  // namespace brisk::sim
