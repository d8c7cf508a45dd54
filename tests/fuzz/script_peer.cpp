#include "script_peer.h"

namespace brisk::fuzz {

void ScriptPeer::attached(sim::PeerLink& link) {
    link_ = &link;
    lastActivity_ = link.now();
    scriptEnd_ = link.now() + kScriptMicros;
    arm(link.now());
}

void ScriptPeer::arm(uint64_t micros) {
    due_.reset();
    awaitingAnswer_ = false;
    if (done()) return;
    if (pieces_[next_].afterAnswer) {
        awaitingAnswer_ = micros < scriptEnd_;
        if (!awaitingAnswer_) next_ = pieces_.size();
    } else {
        schedule(micros);
    }
}

void ScriptPeer::schedule(uint64_t from) {
    const uint64_t due = from + uint64_t{pieces_[next_].gapMs} * 1000;
    if (due > scriptEnd_) {
        next_ = pieces_.size();  // the rest of the script is left unsaid
        due_.reset();
        return;
    }
    due_ = due;
}

void ScriptPeer::byteReceived(uint8_t byte, uint64_t micros) {
    heard_.push_back(byte);
    lastActivity_ = micros;
    if (awaitingAnswer_) {
        awaitingAnswer_ = false;
        schedule(micros);
    }
}

std::optional<uint64_t> ScriptPeer::nextWake() const {
    if (done() && !ended_) return lastActivity_ + kEndQuietMicros;
    if (awaitingAnswer_) return lastActivity_ + kAnswerQuietMicros;
    return due_;
}

void ScriptPeer::tick(uint64_t micros) {
    if (link_ == nullptr) return;
    if (done() && !ended_) {
        if (micros < lastActivity_ + kEndQuietMicros) return;
        if (link_->pendingToPort() != 0) {
            lastActivity_ = micros;
            return;
        }
        const std::vector<uint8_t> cancels(135, 0x18);
        link_->send(cancels.data(), cancels.size());
        said_.insert(said_.end(), cancels.begin(), cancels.end());
        pieceEnds_.push_back(said_.size());
        ended_ = true;
        if (onEnd_) onEnd_();
        return;
    }
    if (awaitingAnswer_) {
        if (micros < lastActivity_ + kAnswerQuietMicros) return;
        awaitingAnswer_ = false;  // no answer came: the gap starts now
        schedule(micros);
    }
    if (!due_ || micros < *due_) return;
    const Piece& piece = pieces_[next_++];
    link_->send(piece.bytes.data(), piece.bytes.size());
    said_.insert(said_.end(), piece.bytes.begin(), piece.bytes.end());
    pieceEnds_.push_back(said_.size());
    lastActivity_ = micros;
    arm(micros);
}

}  // namespace brisk::fuzz
