// The sending XMODEM peer: answers an invitation with the data in frames, one at a time.
#include <array>

#include <brisklane/sim_xmodem.hpp>

#include "platform/sim/peers/xmodem_wire.h"

namespace brisk::sim {

using namespace xmodem_wire;

namespace {
constexpr uint64_t kMicrosPerMs = 1000;
constexpr uint64_t kBitsPerByte = 10;  // start, 8 data bits, stop
}  // namespace

XmodemSenderPeer::XmodemSenderPeer(std::vector<uint8_t> data, XmodemSenderOptions options)
    : data_(std::move(data)), options_(options) {}

void XmodemSenderPeer::attached(PeerLink& link) {
    link_ = &link;
    silent_ = options_.silentAfter && *options_.silentAfter == 0;
    phase_ = Phase::AwaitingInvitation;
}

void XmodemSenderPeer::detached() { link_ = nullptr; }

uint32_t XmodemSenderPeer::blockCount() const {
    return static_cast<uint32_t>((data_.size() + kDataLength - 1) / kDataLength);
}

std::vector<uint8_t> XmodemSenderPeer::paddedData() const {
    std::vector<uint8_t> padded = data_;
    padded.resize(blockCount() * kDataLength, options_.fillByte);
    return padded;
}

void XmodemSenderPeer::say(const uint8_t* bytes, size_t count) {
    sent_.insert(sent_.end(), bytes, bytes + count);
    if (link_ == nullptr) return;
    if (!silent_) link_->send(bytes, count);
    // The answer is due once the bytes have left, plus the time the receiver may take.
    const uint64_t lineMicros =
        link_->pendingToPort() * kBitsPerByte * 1'000'000 / (link_->baud() ? link_->baud() : 1);
    deadline_ = link_->now() + lineMicros + options_.answerTimeoutMs * kMicrosPerMs;
}

void XmodemSenderPeer::finish(XmodemOutcome outcome) {
    outcome_ = outcome;
    phase_ = Phase::Done;
}

void XmodemSenderPeer::cancel() {
    const uint8_t cans[] = {kCan, kCan};
    say(cans, sizeof cans);
    finish(XmodemOutcome::Aborted);
}

void XmodemSenderPeer::sendBlock(uint32_t index) {
    std::array<uint8_t, kDataLength> block;
    block.fill(options_.fillByte);
    const size_t offset = static_cast<size_t>(index - 1) * kDataLength;
    for (size_t i = 0; i < kDataLength && offset + i < data_.size(); ++i) block[i] = data_[offset + i];

    uint32_t number = options_.startAtZero ? index - 1 : index;
    if (index == options_.wrongNumberAt) ++number;
    std::vector<uint8_t> frame = buildFrame(static_cast<uint8_t>(number), block.data(), crc_);
    if (index == options_.corruptBlock && !corruptUsed_) {
        corruptUsed_ = true;
        frame[3 + kDataLength / 2] ^= 0x5A;  // a damaged data byte; the check stays
    }
    say(frame.data(), frame.size());
    ++tries_;
    phase_ = Phase::AwaitingAnswer;
}

void XmodemSenderPeer::sendEot() {
    const uint8_t eot = kEot;
    say(&eot, 1);
    ++tries_;
    phase_ = Phase::AwaitingEotAnswer;
}

void XmodemSenderPeer::sendCurrent() {
    if (current_ > blockCount()) {
        sendEot();
    } else if (current_ == options_.cancelAt) {
        cancel();
    } else {
        sendBlock(current_);
    }
}

void XmodemSenderPeer::retry() {
    if (tries_ >= options_.maxRetries) {
        cancel();
    } else if (phase_ == Phase::AwaitingEotAnswer) {
        sendEot();
    } else {
        sendBlock(current_);
    }
}

void XmodemSenderPeer::advance() {
    acked_ = current_;
    if (acked_ == options_.repeatBlock && !repeatUsed_) {
        // As if the acknowledgement had been lost: the same block once more.
        repeatUsed_ = true;
        tries_ = 0;
        sendBlock(current_);
        return;
    }
    if (options_.silentAfter && acked_ >= *options_.silentAfter) silent_ = true;
    ++current_;
    tries_ = 0;
    sendCurrent();
}

std::optional<uint64_t> XmodemSenderPeer::nextWake() const {
    if (phase_ == Phase::AwaitingAnswer || phase_ == Phase::AwaitingEotAnswer) return deadline_;
    return std::nullopt;
}

void XmodemSenderPeer::tick(uint64_t micros) {
    if (nextWake() && micros >= deadline_) retry();
}

void XmodemSenderPeer::byteReceived(uint8_t byte, uint64_t /*micros*/) {
    heard_.push_back(byte);
    if (phase_ == Phase::Done) return;
    if (byte == kCan) {
        if (++cansInRow_ >= 2) finish(XmodemOutcome::Cancelled);
        return;
    }
    cansInRow_ = 0;
    switch (phase_) {
    case Phase::AwaitingInvitation: {
        const bool invitation = byte == kNak || (byte == kCrcRequest && options_.acceptCrc);
        if (!invitation || invitationsSeen_++ < options_.ignoreInvitations) return;
        crc_ = byte == kCrcRequest;
        current_ = 1;
        tries_ = 0;
        sendCurrent();
        return;
    }
    case Phase::AwaitingAnswer:
        if (byte == kAck) {
            advance();
        } else if (byte == kNak || (byte == kCrcRequest && crc_ && acked_ == 0)) {
            retry();  // rejected, or the first frame went unseen
        }
        return;
    case Phase::AwaitingEotAnswer:
        if (byte == kAck) {
            finish(XmodemOutcome::Completed);
        } else if (byte == kNak) {
            retry();
        }
        return;
    case Phase::Done:
        return;
    }
}

}  // namespace brisk::sim
