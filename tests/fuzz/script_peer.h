// The far end of a fuzzed line: sends scripted pieces of bytes, each after a gap, counted
// either from the piece before or from the next byte the port sends after it (or from
// 1.1 s of quiet, when the port says nothing), and keeps what it heard and said. Once the
// script is said and the line has been quiet for 50 ms the peer ends the conversation with
// a block's worth of CAN bytes, so that whatever the port waits for ends at once, and calls
// its end handler. Only the script's own gaps make a run long, and no longer than
// kScriptMicros: a piece not yet due by then is left unsaid. That leaves room for any one
// of the library's waits to run out (the longest is 10 s) and keeps an input cheap; long
// chains of time-outs are the scenario tests' ground.
#pragma once

#include <brisklane/sim.hpp>

#include <cstdint>
#include <functional>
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
    // Called once the closing CAN bytes have been sent.
    void whenEnded(std::function<void()> handler) { onEnd_ = std::move(handler); }

    // Longer than the library's pauses (1 s after a wrong answer to an invitation), so that
    // a piece meant as an answer waits for the port's byte.
    static constexpr uint64_t kAnswerQuietMicros = 1'100'000;
    static constexpr uint64_t kEndQuietMicros = 50'000;
    static constexpr uint64_t kScriptMicros = 15'000'000;

    // All pieces have been handed to the line.
    bool done() const { return next_ == pieces_.size(); }
    // The closing CAN bytes have been sent.
    bool ended() const { return ended_; }
    const std::vector<uint8_t>& heard() const { return heard_; }
    const std::vector<uint8_t>& said() const { return said_; }
    // Where each piece said ends in said(): the offset of its last byte plus one.
    const std::vector<size_t>& pieceEnds() const { return pieceEnds_; }

    void attached(sim::PeerLink& link) override;
    void detached() override { link_ = nullptr; }
    void byteReceived(uint8_t byte, uint64_t micros) override;
    std::optional<uint64_t> nextWake() const override;
    void tick(uint64_t micros) override;

private:
    void arm(uint64_t micros);
    // The next piece falls due its gap after `from`, unless that is past the script's end.
    void schedule(uint64_t from);

    std::vector<Piece> pieces_;
    std::function<void()> onEnd_;
    size_t next_ = 0;
    uint64_t scriptEnd_ = 0;  // pieces not due by then are dropped
    sim::PeerLink* link_ = nullptr;
    std::optional<uint64_t> due_;
    bool awaitingAnswer_ = false;
    bool ended_ = false;
    uint64_t lastActivity_ = 0;
    std::vector<uint8_t> heard_;
    std::vector<uint8_t> said_;
    std::vector<size_t> pieceEnds_;
};

}  // namespace brisk::fuzz
