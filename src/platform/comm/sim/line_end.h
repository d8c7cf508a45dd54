// One end of a simulated line: a port's UART or a peer. The line asks it what it would
// send and hands it what arrives.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/comm/sim/framing.h"

namespace brisk::sim {

class LineNoise;
class SimUart;

// A time that never comes.
constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

class LineEnd {
public:
    virtual ~LineEnd() = default;

    struct Outgoing {
        uint8_t byte;
        Framing framing;
        uint64_t notBeforeNs;
    };
    // The byte this end would start now, if any and if nothing holds it.
    virtual bool outgoing(Outgoing& next) const = 0;
    // That byte's start bit began at `startNs`: the end lets go of it.
    virtual void started(uint64_t startNs) = 0;

    // A UART samples the line with its framing; an end without one (a peer) gets the bytes
    // as they were sent.
    virtual const Framing* samplingFraming() const = 0;
    virtual void arrived(uint8_t byte, UINT errors, uint64_t ns) = 0;
    // The UART at the other end changed DTR or RTS.
    virtual void farSignalsChanged(const SimUart& far) = 0;

    // When this end wants to be woken (kNever: not), and the wake itself (peers only).
    virtual uint64_t wakeNs() const { return kNever; }
    virtual void wake(uint64_t /*ns*/) {}

    virtual SimUart* uart() { return nullptr; }
    virtual const SimUart* uart() const { return nullptr; }
    // The noise of a UART's way in and out, which a byte passes on the line; none for a peer.
    virtual LineNoise* incomingNoise() { return nullptr; }
    virtual LineNoise* outgoingNoise() { return nullptr; }
};

}  // namespace brisk::sim
