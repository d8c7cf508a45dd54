#include "late_start_peer.h"

namespace brisk::app {

LateStartPeer::LateStartPeer(std::shared_ptr<sim::Peer> program, uint64_t delayMicros)
    : program_(std::move(program)), delayMicros_(delayMicros) {}

void LateStartPeer::attached(sim::PeerLink& link) {
    link_ = &link;
    startAt_ = link.now() + delayMicros_;
}

void LateStartPeer::detached() {
    if (started_) program_->detached();
    link_ = nullptr;
    started_ = false;
}

void LateStartPeer::byteReceived(uint8_t byte, uint64_t micros) {
    if (started_) program_->byteReceived(byte, micros);
}

void LateStartPeer::dtrChanged(bool high, uint64_t micros) {
    if (started_) program_->dtrChanged(high, micros);
}

std::optional<uint64_t> LateStartPeer::nextWake() const {
    if (started_) return program_->nextWake();
    if (link_ != nullptr) return startAt_;
    return std::nullopt;
}

void LateStartPeer::tick(uint64_t micros) {
    if (!started_ && link_ != nullptr && micros >= startAt_) {
        started_ = true;
        program_->attached(*link_);
    }
    if (started_) program_->tick(micros);
}

}  // namespace brisk::app
