#include "platform/comm/sim/peer_end.h"

#include "platform/comm/sim/line.h"
#include "platform/comm/sim/event_time.h"
#include "platform/comm/sim/uart.h"

namespace brisk::sim {

// Out of line, so that the two interfaces' vtables live in the platform whatever the build.
PeerLink::~PeerLink() = default;
Peer::~Peer() = default;

PeerEnd::PeerEnd(std::shared_ptr<Peer> peer, SimUart& port)
    : peer_(std::move(peer)), port_(port), dtrSeen_(port.dtr()) {}

PeerEnd::~PeerEnd() { peer_->detached(); }

void PeerEnd::attach() { peer_->attached(*this); }

void PeerEnd::send(const uint8_t* bytes, size_t count, std::optional<uint64_t> atMicros) {
    if (count == 0) return;
    // Only the first byte waits for the time given; the rest follow it back to back.
    queue_.push_back({bytes[0], atMicros ? *atMicros * 1000 : 0});
    for (size_t i = 1; i < count; ++i) queue_.push_back({bytes[i], 0});
    line_->kick(*this, simNowNs());
}

size_t PeerEnd::pendingToPort() const { return queue_.size() + line_->inFlightFrom(*this); }

bool PeerEnd::dtr() const { return port_.dtr(); }
bool PeerEnd::rts() const { return port_.rts(); }
uint64_t PeerEnd::now() const { return dueMicros(simNowNs()); }
uint32_t PeerEnd::baud() const { return port_.framing().baud; }

bool PeerEnd::outgoing(Outgoing& next) const {
    if (queue_.empty()) return false;
    next = {queue_.front().byte, port_.framing(), queue_.front().notBeforeNs};
    return true;
}

void PeerEnd::started(uint64_t /*startNs*/) { queue_.pop_front(); }

void PeerEnd::arrived(uint8_t byte, UINT /*errors*/, uint64_t ns) {
    peer_->byteReceived(byte, dueMicros(ns));
}

void PeerEnd::farSignalsChanged(const SimUart& far) {
    if (far.dtr() == dtrSeen_) return;
    dtrSeen_ = far.dtr();
    peer_->dtrChanged(dtrSeen_, dueMicros(simNowNs()));
}

// A peer that asks again for a time it has been woken at is woken a microsecond later, so
// that it cannot hold the line in one place.
uint64_t PeerEnd::wakeNs() const {
    std::optional<uint64_t> micros = peer_->nextWake();
    if (!micros) return kNever;
    if (lastTickMicros_ && *micros <= *lastTickMicros_) micros = *lastTickMicros_ + 1;
    return *micros * 1000;
}

void PeerEnd::wake(uint64_t ns) {
    lastTickMicros_ = dueMicros(ns);
    peer_->tick(*lastTickMicros_);
}

}  // namespace brisk::sim
