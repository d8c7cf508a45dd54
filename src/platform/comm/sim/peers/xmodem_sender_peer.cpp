// The sending XMODEM peer: answers an invitation with the data in frames, one at a time;
// for YMODEM each file behind its block 0, and an empty block 0 at the end.
#include <brisklane/sim_xmodem.hpp>

#include <string>

#include "platform/comm/sim/peers/xmodem_wire.h"

namespace brisk::sim {

using namespace xmodem_wire;

namespace {
constexpr uint64_t kMicrosPerMs = 1000;
constexpr uint64_t kBitsPerByte = 10;  // start, 8 data bits, stop
}  // namespace

XmodemSenderPeer::XmodemSenderPeer(std::vector<uint8_t> data, XmodemSenderOptions options)
    : data_(std::move(data)), options_(options) {}

XmodemSenderPeer::XmodemSenderPeer(std::vector<XmodemFile> batch, XmodemSenderOptions options)
    : batch_(std::move(batch)), ymodem_(true), options_(options) {
    if (!batch_.empty()) data_ = batch_.front().data;
}

void XmodemSenderPeer::attached(PeerLink& link) {
    link_ = &link;
    silent_ = options_.silentAfter && *options_.silentAfter == 0;
    phase_ = Phase::AwaitingInvitation;
    if (!options_.banner.empty()) say(options_.banner.data(), options_.banner.size());
}

void XmodemSenderPeer::detached() { link_ = nullptr; }

// 1K: long blocks first, while a whole 1024 bytes remain; the rest in 128-byte blocks.
uint32_t XmodemSenderPeer::blockCount() const {
    const size_t longBlocks = options_.blockSize == kLongDataLength ? data_.size() / kLongDataLength : 0;
    const size_t rest = data_.size() - longBlocks * kLongDataLength;
    return static_cast<uint32_t>(longBlocks + (rest + kDataLength - 1) / kDataLength);
}

size_t XmodemSenderPeer::blockOffset(uint32_t index) const {
    const size_t longBlocks = options_.blockSize == kLongDataLength ? data_.size() / kLongDataLength : 0;
    if (index <= longBlocks) return (index - 1) * kLongDataLength;
    return longBlocks * kLongDataLength + (index - 1 - longBlocks) * kDataLength;
}

size_t XmodemSenderPeer::blockLength(uint32_t index) const {
    return blockOffset(index + 1) - blockOffset(index);
}

std::vector<uint8_t> XmodemSenderPeer::paddedData() const {
    std::vector<uint8_t> padded = data_;
    padded.resize(blockOffset(blockCount() + 1), options_.fillByte);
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

bool XmodemSenderPeer::switchesApply() const { return fileIndex_ == 0; }

void XmodemSenderPeer::sendBlock(uint32_t index) {
    const size_t length = blockLength(index);
    std::vector<uint8_t> block(length, options_.fillByte);
    const size_t offset = blockOffset(index);
    for (size_t i = 0; i < length && offset + i < data_.size(); ++i) block[i] = data_[offset + i];

    uint32_t number = options_.startAtZero ? index - 1 : index;
    if (index == options_.wrongNumberAt && switchesApply()) ++number;
    std::vector<uint8_t> frame = buildFrame(static_cast<uint8_t>(number), block.data(), crc_, length);
    if (index == options_.corruptBlock && !corruptUsed_ && switchesApply()) {
        corruptUsed_ = true;
        frame[3 + length / 2] ^= 0x5A;  // a damaged data byte; the check stays
    }
    say(frame.data(), frame.size());
    ++tries_;
    phase_ = Phase::AwaitingAnswer;
}

// Block 0: the name, NUL, the size in decimal, zeros; the empty block 0 after the last file.
void XmodemSenderPeer::sendHeader() {
    std::string text;
    if (fileIndex_ < batch_.size()) {
        const XmodemFile& file = batch_[fileIndex_];
        text = file.name + '\0' + std::to_string(file.size.value_or(file.data.size()));
        if (!file.fields.empty()) text += ' ' + file.fields;
    }
    std::vector<uint8_t> block(text.size() < kDataLength ? kDataLength : kLongDataLength, 0);
    std::copy(text.begin(), text.end(), block.begin());
    const std::vector<uint8_t> frame = buildFrame(0, block.data(), crc_, block.size());
    say(frame.data(), frame.size());
    ++tries_;
    phase_ = Phase::AwaitingHeaderAnswer;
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
    } else if (current_ == options_.cancelAt && switchesApply()) {
        cancel();
    } else {
        if (current_ == options_.canBefore && !canUsed_ && switchesApply()) {
            canUsed_ = true;
            const uint8_t lone = kCan;
            say(&lone, 1);
        }
        sendBlock(current_);
    }
}

void XmodemSenderPeer::startFile() {
    current_ = 1;
    acked_ = 0;
    tries_ = 0;
    sendCurrent();
}

void XmodemSenderPeer::retry() {
    if (tries_ >= options_.maxRetries) {
        cancel();
    } else if (phase_ == Phase::AwaitingEotAnswer) {
        sendEot();
    } else if (phase_ == Phase::AwaitingHeaderAnswer) {
        sendHeader();
    } else {
        sendBlock(current_);
    }
}

void XmodemSenderPeer::advance() {
    acked_ = current_;
    if (acked_ == options_.repeatBlock && repeatsDone_ < options_.repeatTimes && switchesApply()) {
        // As if the acknowledgement had been lost: the same block once more.
        ++repeatsDone_;
        tries_ = 0;
        sendBlock(current_);
        return;
    }
    if (options_.silentAfter && acked_ >= *options_.silentAfter) silent_ = true;
    ++current_;
    tries_ = 0;
    sendCurrent();
}

// YMODEM: the next file's block 0 follows its invitation.
void XmodemSenderPeer::fileDone() {
    if (!ymodem_) {
        finish(XmodemOutcome::Completed);
        return;
    }
    ++fileIndex_;
    data_ = fileIndex_ < batch_.size() ? batch_[fileIndex_].data : std::vector<uint8_t>{};
    phase_ = Phase::AwaitingInvitation;
}

std::optional<uint64_t> XmodemSenderPeer::nextWake() const {
    if (phase_ == Phase::AwaitingAnswer || phase_ == Phase::AwaitingEotAnswer ||
        phase_ == Phase::AwaitingHeaderAnswer) {
        return deadline_;
    }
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
    const bool invitation = byte == kNak || (byte == kCrcRequest && options_.acceptCrc);
    switch (phase_) {
    case Phase::AwaitingInvitation:
        if (!invitation || invitationsSeen_++ < options_.ignoreInvitations) return;
        crc_ = byte == kCrcRequest;
        tries_ = 0;
        if (ymodem_) {
            sendHeader();
        } else {
            startFile();
        }
        return;
    case Phase::AwaitingHeaderAnswer:
        if (byte == kAck) {
            tries_ = 0;
            if (fileIndex_ >= batch_.size()) {
                finish(XmodemOutcome::Completed);
            } else {
                phase_ = Phase::AwaitingDataInvitation;
            }
        } else if (byte == kNak) {
            retry();
        }
        return;
    case Phase::AwaitingDataInvitation:
        if (invitation) startFile();
        return;
    case Phase::AwaitingAnswer:
        if (byte == kAck) {
            advance();
        } else if (byte == kNak || (byte == kCrcRequest && crc_ && acked_ == 0)) {
            retry();  // rejected, or the first frame went unseen
        }
        return;
    case Phase::AwaitingEotAnswer:
        if (byte == kAck) {
            fileDone();
        } else if (byte == kNak) {
            retry();
        }
        return;
    case Phase::Done:
        return;
    }
}

}  // namespace brisk::sim
