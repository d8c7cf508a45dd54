// Simulated serial lines for tests, simulations and the demo: ports joined by a virtual
// null-modem cable, or wired to a scripted peer (a modem, an XMODEM peer, an echo, a
// recorder), paced at the line's rate and framing on the system clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace brisk::sim {

// The peer's side of a line: what a scripted peer can do and see.
class PeerLink {
public:
    virtual ~PeerLink() = default;
    // Queue bytes towards the port. They leave one after another at the line's pace,
    // starting at `atMicros` (system microseconds) or, when nothing is given or that time
    // has passed, as soon as the bytes queued before them have gone.
    virtual void send(const uint8_t* bytes, size_t count,
                      std::optional<uint64_t> atMicros = std::nullopt) = 0;
    // Bytes the peer has queued that have not yet reached the port.
    virtual size_t pendingToPort() const = 0;
    // Drop what the peer has queued and not yet sent.
    virtual void discardPending() = 0;
    virtual bool dtr() const = 0;  // the port's DTR
    virtual bool rts() const = 0;  // the port's RTS
    virtual uint64_t now() const = 0;
    virtual uint32_t baud() const = 0;  // the port's rate in bits per second
};

// A scripted device at the far end of a line. All calls come on the platform's thread,
// from driver calls and idle steps; the peer never blocks.
class Peer {
public:
    virtual ~Peer() = default;
    // Wired to a port; `link` stays valid until detached.
    virtual void attached(PeerLink& link) = 0;
    virtual void detached() {}
    // A byte from the port reached the peer at system time `micros`.
    virtual void byteReceived(uint8_t byte, uint64_t micros) = 0;
    // The port's DTR changed.
    virtual void dtrChanged(bool /*high*/, uint64_t /*micros*/) {}
    // When the peer next wants tick() called (nullopt: only on bytes and DTR changes).
    virtual std::optional<uint64_t> nextWake() const { return std::nullopt; }
    // Time reached `micros`; the peer may send.
    virtual void tick(uint64_t /*micros*/) {}
};

}  // namespace brisk::sim
