// The far end of a fuzzed line: sends scripted pieces of bytes, each after a gap, counted
// either from the piece before or from the next byte the port sends after it, and keeps
// what it heard and said.
#pragma once

#include <brisklane/sim.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz_bytes.h"

namespace brisk::fuzz {

class ScriptPeer final : public sim::Peer {
public:
    struct Piece {
        bool afterAnswer = false;  // the gap starts when the port next sends a byte
        uint32_t gapMs = 0;
        std::vector<uint8_t> bytes;
    };
    explicit ScriptPeer(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {}

    // All pieces have been handed to the line.
    bool done() const { return next_ == pieces_.size(); }
    uint64_t lastActivity() const { return lastActivity_; }
    size_t pending() const { return link_ != nullptr ? link_->pendingToPort() : 0; }
    const std::vector<uint8_t>& heard() const { return heard_; }
    const std::vector<uint8_t>& said() const { return said_; }

    void attached(sim::PeerLink& link) override;
    void detached() override { link_ = nullptr; }
    void byteReceived(uint8_t byte, uint64_t micros) override;
    std::optional<uint64_t> nextWake() const override { return due_; }
    void tick(uint64_t micros) override;

private:
    void arm(uint64_t micros);

    std::vector<Piece> pieces_;
    size_t next_ = 0;
    sim::PeerLink* link_ = nullptr;
    std::optional<uint64_t> due_;
    bool awaitingAnswer_ = false;
    uint64_t lastActivity_ = 0;
    std::vector<uint8_t> heard_;
    std::vector<uint8_t> said_;
};

}  // namespace brisk::fuzz
