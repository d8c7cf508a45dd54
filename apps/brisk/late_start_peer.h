// The program at the far end of a call that starts a while after the call reaches it, as a
// user at the far end types the receive command once the line is up. Until then the bytes
// that reach it are lost.
#pragma once

#include <brisklane/sim.hpp>

#include <memory>
#include <optional>

namespace brisk::app {

class LateStartPeer final : public sim::Peer {
public:
    LateStartPeer(std::shared_ptr<sim::Peer> program, uint64_t delayMicros);

    void attached(sim::PeerLink& link) override;
    void detached() override;
    void byteReceived(uint8_t byte, uint64_t micros) override;
    void dtrChanged(bool high, uint64_t micros) override;
    std::optional<uint64_t> nextWake() const override;
    void tick(uint64_t micros) override;

private:
    std::shared_ptr<sim::Peer> program_;
    uint64_t delayMicros_;
    sim::PeerLink* link_ = nullptr;
    uint64_t startAt_ = 0;
    bool started_ = false;
};

}  // namespace brisk::app
