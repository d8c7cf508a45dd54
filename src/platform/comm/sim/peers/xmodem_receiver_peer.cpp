// The receiving XMODEM peer: invites, collects frames of either size, answers each one;
// for YMODEM takes each file's block 0 and keeps the file to its declared size.
#include <brisklane/sim_xmodem.hpp>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/comm/sim/peers/xmodem_wire.h"

namespace brisk::sim {

using namespace xmodem_wire;

namespace {
constexpr uint64_t kMicrosPerMs = 1000;
}

XmodemReceiverPeer::XmodemReceiverPeer(XmodemReceiverOptions options) : options_(options) {}

void XmodemReceiverPeer::attached(PeerLink& link) {
    link_ = &link;
    silent_ = options_.silentAfter && *options_.silentAfter == 0;
    awaitingHeader_ = options_.ymodem;
    phase_ = Phase::Inviting;
    deadline_ = link.now();  // the first invitation goes out at once
    for (const uint8_t byte : options_.banner) say(byte);
}

void XmodemReceiverPeer::detached() { link_ = nullptr; }

size_t XmodemReceiverPeer::frameLength() const {
    return xmodem_wire::frameLength(frame_.front() == kStx ? kLongDataLength : kDataLength, options_.crc);
}

void XmodemReceiverPeer::say(uint8_t byte) {
    sent_.push_back(byte);
    if (link_ != nullptr && !silent_) link_->send(&byte, 1);
}

void XmodemReceiverPeer::finish(XmodemOutcome outcome) {
    outcome_ = outcome;
    phase_ = Phase::Done;
}

void XmodemReceiverPeer::cancel() {
    say(kCan);
    say(kCan);
    finish(XmodemOutcome::Aborted);
}

void XmodemReceiverPeer::awaitNext(uint64_t micros) {
    phase_ = Phase::AwaitingBlock;
    deadline_ = micros + options_.answerTimeoutMs * kMicrosPerMs;
}

void XmodemReceiverPeer::reject(uint64_t micros) {
    if (++errors_ >= options_.maxErrors) {
        cancel();
        return;
    }
    say(kNak);
    awaitNext(micros);
}

std::optional<uint64_t> XmodemReceiverPeer::nextWake() const {
    switch (phase_) {
    case Phase::Inviting:
    case Phase::AwaitingBlock:
    case Phase::InBlock:
        return deadline_;
    case Phase::Done:
        break;
    }
    return std::nullopt;
}

void XmodemReceiverPeer::tick(uint64_t micros) {
    if (micros < deadline_) return;
    switch (phase_) {
    case Phase::Inviting:
        if (invitations_ >= options_.maxInvitations) {
            cancel();
            return;
        }
        ++invitations_;
        say(options_.crc ? kCrcRequest : kNak);
        deadline_ = micros + options_.inviteIntervalMs * kMicrosPerMs;
        return;
    case Phase::AwaitingBlock:  // nothing came after the last answer
    case Phase::InBlock:        // the frame stopped short
        reject(micros);
        return;
    case Phase::Done:
        return;
    }
}

void XmodemReceiverPeer::byteReceived(uint8_t byte, uint64_t micros) {
    heard_.push_back(byte);
    switch (phase_) {
    case Phase::InBlock:
        frame_.push_back(byte);
        deadline_ = micros + options_.byteTimeoutMs * kMicrosPerMs;
        if (frame_.size() == frameLength()) blockComplete(micros);
        return;
    case Phase::Inviting:
    case Phase::AwaitingBlock:
        break;
    case Phase::Done:
        return;
    }
    if (byte == kCan) {
        if (++cansInRow_ >= 2) finish(XmodemOutcome::Cancelled);
        return;
    }
    cansInRow_ = 0;
    if (byte == kSoh || byte == kStx) {
        frame_.assign(1, byte);
        phase_ = Phase::InBlock;
        deadline_ = micros + options_.byteTimeoutMs * kMicrosPerMs;
    } else if (byte == kEot) {
        if (++eotsSeen_ <= options_.silentEots) {
            awaitNext(micros);
        } else if (eotsSeen_ - options_.silentEots <= options_.nakEots) {
            say(options_.eotRefusal);
            awaitNext(micros);
        } else if (options_.ymodem) {
            // The file is done; its invitation asks for the next block 0.
            say(kAck);
            awaitingHeader_ = true;
            invitations_ = 0;
            phase_ = Phase::Inviting;
            deadline_ = micros;
        } else {
            say(kAck);
            finish(XmodemOutcome::Completed);
        }
    }
    // Anything else between frames is noise and is ignored.
}

void XmodemReceiverPeer::keep(const std::vector<uint8_t>& data) {
    received_.insert(received_.end(), data.begin(), data.end());
    if (files_.empty()) return;
    XmodemFile& file = files_.back();
    const size_t room = file.size ? *file.size - std::min(*file.size, file.data.size()) : data.size();
    file.data.insert(file.data.end(), data.begin(),
                     data.begin() + static_cast<std::ptrdiff_t>(std::min(room, data.size())));
}

// Block 0: a name and a size, or, empty, the end of the batch.
void XmodemReceiverPeer::takeHeader(const XmodemFrame& frame, uint64_t micros) {
    const auto* text = reinterpret_cast<const char*>(frame.data.data());
    const std::string name(text, strnlen(text, frame.data.size()));
    say(kAck);
    if (name.empty()) {
        finish(XmodemOutcome::Completed);
        return;
    }
    XmodemFile file{.name = name};
    const size_t sizeAt = name.size() + 1;
    if (sizeAt < frame.data.size() && frame.data[sizeAt] >= '0' && frame.data[sizeAt] <= '9') {
        const std::string rest(text + sizeAt, strnlen(text + sizeAt, frame.data.size() - sizeAt));
        const size_t space = rest.find(' ');
        file.size = std::stoull(rest.substr(0, space));
        if (space != std::string::npos) file.fields = rest.substr(space + 1);
    }
    files_.push_back(file);
    awaitingHeader_ = false;
    accepted_ = 0;
    say(kCrcRequest);  // the file's data, please
    awaitNext(micros);
}

void XmodemReceiverPeer::blockComplete(uint64_t micros) {
    const bool crc = options_.crc;
    const size_t length = frame_.size() - 3 - (crc ? 2 : 1);
    XmodemFrame frame;
    frame.number = frame_[1];
    frame.complement = frame_[2];
    frame.data.assign(frame_.begin() + 3, frame_.begin() + 3 + static_cast<std::ptrdiff_t>(length));
    frame.check = crc ? static_cast<uint16_t>(frame_[3 + length] << 8 | frame_[4 + length])
                      : frame_[3 + length];
    frame.checkMatches = frame.check == (crc ? crc16(frame.data.data(), length)
                                             : sum8(frame.data.data(), length));
    frames_.push_back(frame);
    phase_ = Phase::AwaitingBlock;

    if (frame.complement != static_cast<uint8_t>(~frame.number) || !frame.checkMatches) {
        reject(micros);
        return;
    }
    if (awaitingHeader_) {
        if (frame.number == 0) {
            takeHeader(frame, micros);
        } else {
            cancel();  // a batch begins with block 0
        }
        return;
    }
    // The switches act on the first file of a batch only.
    const bool switches = files_.size() <= 1;
    const uint32_t expected = accepted_ + 1;
    if (frame.number == static_cast<uint8_t>(expected)) {
        if (switches && expected == options_.nakBlock && naksOfBlock_ < options_.nakTimes) {
            ++naksOfBlock_;
            say(kNak);
            awaitNext(micros);
            return;
        }
        if (switches && expected == options_.cancelAt) {
            cancel();
            return;
        }
        keep(frame.data);
        accepted_ = expected;
        errors_ = 0;
        if (switches && expected == options_.dropAckOf && !dropUsed_) {
            dropUsed_ = true;
        } else if (switches && expected == options_.garbleAckOf && !garbleUsed_) {
            garbleUsed_ = true;
            say(options_.garbleByte);
        } else if (switches && expected == options_.ackTwiceOf && !ackTwiceUsed_) {
            ackTwiceUsed_ = true;
            say(kAck);
            say(kAck);
        } else {
            say(kAck);
        }
        if (options_.silentAfter && accepted_ >= *options_.silentAfter) silent_ = true;
        awaitNext(micros);
    } else if (accepted_ > 0 && frame.number == static_cast<uint8_t>(accepted_)) {
        // The sender missed the answer to the block taken last and sent it again.
        say(kAck);
        awaitNext(micros);
    } else if (options_.ymodem && accepted_ == 0 && frame.number == 0) {
        // Block 0 again: its answer went missing.
        say(kAck);
        say(kCrcRequest);
        awaitNext(micros);
    } else {
        cancel();  // out of step with the sender: nothing sound can follow
    }
}

}  // namespace brisk::sim
