// A port end for testing a peer alone: it records what the peer sends, sets DTR and keeps
// a clock of its own.
#pragma once

#include <brisklane/sim.hpp>

#include <algorithm>
#include <string>
#include <utility>

namespace brisk::test {

class FakePeerLink final : public sim::PeerLink {
public:
    explicit FakePeerLink(sim::Peer& peer) : peer_(peer) { peer_.attached(*this); }
    ~FakePeerLink() override { peer_.detached(); }

    // Bytes from the port, one after another at the current time.
    void type(const std::string& bytes) {
        for (char c : bytes) peer_.byteReceived(static_cast<uint8_t>(c), time_);
    }
    void setDtr(bool high) {
        dtr_ = high;
        peer_.dtrChanged(high, time_);
    }
    // Lets `ms` pass, ticking the peer whenever it asked to be woken.
    void advance(uint64_t ms) {
        const uint64_t end = time_ + ms * 1000;
        while (auto wake = peer_.nextWake()) {
            if (*wake > end) break;
            time_ = std::max(time_, *wake);
            peer_.tick(time_);
        }
        time_ = end;
    }
    // What the peer sent since the last call.
    std::string take() { return std::exchange(sent_, {}); }
    int discards() const { return discards_; }

    void send(const uint8_t* bytes, size_t count, std::optional<uint64_t>) override {
        sent_.append(reinterpret_cast<const char*>(bytes), count);
    }
    size_t pendingToPort() const override { return 0; }
    void discardPending() override { ++discards_; }
    bool dtr() const override { return dtr_; }
    bool rts() const override { return true; }
    uint64_t now() const override { return time_; }
    uint32_t baud() const override { return 9600; }

private:
    sim::Peer& peer_;
    std::string sent_;
    uint64_t time_ = 0;
    bool dtr_ = true;
    int discards_ = 0;
};

}  // namespace brisk::test
