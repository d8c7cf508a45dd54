#include "platform/comm/sim/waveform.h"

#include <bit>

namespace brisk::sim {
namespace {

// Where bit `bit` of a frame at `baud` begins, as levelAt counts bits.
uint64_t bitBoundary(const Frame& f, uint32_t bit) {
    return f.startNs + (uint64_t{bit} * 1'000'000'000ull + f.baud - 1) / f.baud;
}

}  // namespace

bool Frame::levelAt(uint64_t ns) const {
    if (isBreak) return false;
    const uint64_t bit = (ns - startNs) * baud / 1'000'000'000ull;
    return bit >= activeBits || ((levels >> bit) & 1u) != 0;
}

void Waveform::add(const Frame& frame) {
    // The dropped frames are let go of once they outnumber the known ones.
    if (head_ > 16 && head_ * 2 > frames_.size()) {
        frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    frames_.push_back(frame);
    ++version_;
}

void Waveform::endBreak(uint64_t ns) {
    ++version_;
    for (size_t i = head_; i < frames_.size(); ++i) {
        Frame& f = frames_[i];
        if (f.isBreak && f.endNs == kOpenEnd) f.endNs = ns > f.startNs ? ns : f.startNs;
    }
}

bool Waveform::levelAt(uint64_t ns) const {
    for (size_t i = head_; i < frames_.size(); ++i) {
        const Frame& f = frames_[i];
        if (ns < f.startNs) break;
        if (ns < f.endNs) return f.levelAt(ns);
    }
    return true;  // an idle line is high
}

uint64_t Waveform::fallingEdge(uint64_t fromNs) const {
    uint64_t previousEnd = forgottenEndNs_;
    bool previousLevel = forgottenLevel_;
    for (size_t i = head_; i < frames_.size(); ++i) {
        const Frame& f = frames_[i];
        const bool before = previousEnd == f.startNs ? previousLevel : true;
        if (before && f.startNs >= fromNs) return f.startNs;
        if (!f.isBreak && f.endNs > fromNs) {
            // Bits that are low after a high one, within the active bits.
            const unsigned active = (1u << f.activeBits) - 1;
            unsigned falling = (unsigned{f.levels} << 1) & ~unsigned{f.levels} & active;
            while (falling != 0) {
                const auto bit = static_cast<uint32_t>(std::countr_zero(falling));
                const uint64_t at = bitBoundary(f, bit);
                if (at >= fromNs) return at;
                falling &= falling - 1;
            }
        }
        previousEnd = f.endNs;
        previousLevel = !f.isBreak;
    }
    return kNever;
}

void Waveform::forgetBefore(uint64_t ns) {
    while (!empty() && front().endNs <= ns) forget();
}

void Waveform::forget() {
    ++version_;
    forgottenEndNs_ = front().endNs;
    forgottenLevel_ = !front().isBreak;
    ++head_;
}

uint64_t UartReceiver::edge(const Waveform& wave) const {
    if (found_.version != wave.version() || found_.readyNs != readyNs_) {
        found_.version = wave.version();
        found_.readyNs = readyNs_;
        found_.edge = wave.fallingEdge(readyNs_);
    }
    return found_.edge;
}

uint64_t UartReceiver::nextDoneNs(const Waveform& wave, const Framing& framing) const {
    const uint64_t start = edge(wave);
    if (start == kNever) return kNever;
    return start + halfBitsNs(2 * framing.activeBits() + 2, framing.baud);
}

std::optional<Reading> UartReceiver::read(const Waveform& wave, const Framing& framing) {
    const uint64_t edge = this->edge(wave);
    // A frame that begins at the edge, at this rate and as long as this framing's frame,
    // holds every sample: its bits are read off as they were sent.
    // (The frame read last may still be known: it ends after the middle of its stop bit.)
    const Frame* whole = nullptr;
    for (size_t i = 0; i < wave.size() && i < 2 && whole == nullptr; ++i) {
        const Frame& f = wave.at(i);
        if (f.startNs == edge && !f.isBreak && f.baud == framing.baud &&
            f.activeBits == framing.activeBits()) {
            whole = &f;
        }
    }
    auto sample = [&](uint32_t bit) {
        if (whole != nullptr) return bit >= whole->activeBits || ((whole->levels >> bit) & 1u) != 0;
        return wave.levelAt(edge + halfBitsNs(2 * bit + 1, framing.baud));
    };
    if (sample(0)) {  // high again in the middle of the start bit: a glitch
        readyNs_ = edge + halfBitsNs(1, framing.baud);
        return std::nullopt;
    }
    Reading r{0, 0};
    bool allLow = true;
    for (uint32_t bit = 0; bit < framing.dataBits; ++bit) {
        const bool high = sample(1 + bit);
        r.byte = static_cast<uint8_t>(r.byte | (high ? 1u << bit : 0u));
        allLow = allLow && !high;
    }
    bool parityWrong = false;
    if (framing.parity != NOPARITY) {
        const bool parity = sample(1 + framing.dataBits);
        allLow = allLow && !parity;
        parityWrong = framing.checkParity && parity != framing.parityBit(r.byte);
    }
    const uint32_t stop = framing.activeBits();
    const bool stopHigh = sample(stop);
    if (!stopHigh && allLow) {
        r.errors = CE_BREAK;
    } else {
        if (!stopHigh) r.errors |= CE_FRAME;
        if (parityWrong) r.errors |= CE_RXPARITY;
    }
    readyNs_ = edge + halfBitsNs(2 * stop + 1, framing.baud);
    return r;
}

}  // namespace brisk::sim
