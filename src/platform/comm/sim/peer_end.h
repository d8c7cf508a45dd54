// A scripted peer's end of a line: the PeerLink it talks through, and the queue of bytes
// it has sent towards the port.
#pragma once

#include <brisklane/sim.hpp>

#include <deque>
#include <memory>

#include "platform/comm/sim/line_end.h"

namespace brisk::sim {

class Line;

class PeerEnd final : public LineEnd, public PeerLink {
public:
    PeerEnd(std::shared_ptr<Peer> peer, SimUart& port);
    ~PeerEnd() override;
    void wire(Line* line) { line_ = line; }
    // Tells the peer it is wired (it may send at once).
    void attach();

    void send(const uint8_t* bytes, size_t count, std::optional<uint64_t> atMicros) override;
    size_t pendingToPort() const override;
    void discardPending() override { queue_.clear(); }
    bool dtr() const override;
    bool rts() const override;
    uint64_t now() const override;
    uint32_t baud() const override;

    bool outgoing(Outgoing& next) const override;
    void started(uint64_t startNs) override;
    const Framing* samplingFraming() const override { return nullptr; }
    void arrived(uint8_t byte, UINT errors, uint64_t ns) override;
    void farSignalsChanged(const SimUart& far) override;
    uint64_t wakeNs() const override;
    void wake(uint64_t ns) override;

private:
    struct Queued {
        uint8_t byte;
        uint64_t notBeforeNs;
    };
    std::shared_ptr<Peer> peer_;
    SimUart& port_;
    Line* line_ = nullptr;
    std::deque<Queued> queue_;
    bool dtrSeen_;
    std::optional<uint64_t> lastTickMicros_;
};

}  // namespace brisk::sim
