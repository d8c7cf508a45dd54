#include "library/kermit/link.h"

#include <brisklane/platform.h>

#include <algorithm>
#include <cstring>

#include "library/core/library_state.h"
#include "library/xmodem/transfer.h"

namespace brisk::kermit {

namespace {

constexpr int kOwnTimeout = 5;       // seconds the far end should wait for us
constexpr int kDefaultQueue = 4096;  // the receive queue of a port not opened by the library
// What a packet adds on the line beyond its LEN: MARK, the long header, end of line, and
// room for the far end's padding.
constexpr int kPacketOverhead = 16;
// Without a packet length from the options, the packets this side takes are kept short
// enough for this many to be in flight within the receive queue.
constexpr int kPreferredWindow = 4;
constexpr int kShortestPacket = 20;

// The receive queue of the port behind `handle`. The device drops what arrives when it is
// full, so the packets a sender may have in flight must fit in it.
int receiveQueueOf(int16_t handle) {
    for (const PortSlot& slot : state().PortTable) {
        if (slot.portHandle == handle && slot.receiveQueue > 0) return slot.receiveQueue;
    }
    return kDefaultQueue;
}

}  // namespace

Link::Link(int16_t handle, const xmodem::EngineOptions& options)
    : handle_(handle), options_(options), reader_(handle, options.wait) {
    const int queue = receiveQueueOf(handle);
    int limit = options.blockSize > 0
                    ? options.blockSize
                    : std::min(kDefaultPacketLimit, queue / kPreferredWindow - kPacketOverhead);
    limit = std::max(std::min(limit, queue - kPacketOverhead), kShortestPacket);
    sendCap_ = options.blockSize > 0 ? options.blockSize : kDefaultPacketLimit;
    offer_.maxLength = std::min(limit, kShortLengthLimit);
    offer_.timeout = kOwnTimeout;
    offer_.eighthBit = 'Y';
    offer_.checkType = options.kermitCheck;
    offer_.longPackets = limit > kShortLengthLimit;
    offer_.maxLongLength = std::min(limit, kLongLengthLimit);
    offer_.windows = true;
    offer_.window = std::clamp(queue / (limit + kPacketOverhead), 1, kMaxWindow);
    offer_.attributes = true;
    // Until the far end's offer is in, its packets are awaited for our own time-out.
    agreement_.timeoutMs = kOwnTimeout * 1000;
}

void Link::agree(const Offer& theirs) {
    agreement_ = Agreement::between(offer_, theirs);
    agreement_.sendLimit = std::min(agreement_.sendLimit, sendCap_);
}

std::vector<uint8_t> Link::frame(int seq, uint8_t type, const std::vector<uint8_t>& data) const {
    return framePacket(seq, type, data.data(), static_cast<int>(data.size()), checkType_,
                       agreement_.eol, agreement_.padCount, agreement_.padChar);
}

void Link::write(const std::vector<uint8_t>& frame) {
    xmodem::writeBytes(handle_, frame.data(), static_cast<int>(frame.size()));
}

void Link::sendError(int seq, const char* text) { send(seq, kError, encodeText(text)); }

bool Link::countRetry() {
    TransferState& s = transferState();
    ++s.retryCount;
    SetDlgItemInt(s.transferDialog, xmodem::kRetriesItem, static_cast<UINT>(s.retryCount), FALSE);
    return s.retryCount < xmodem::kRetryLimit && !s.transferLost && !s.cancelRequested;
}

void Link::progressed() {
    TransferState& s = transferState();
    if (s.retryCount == 0) return;
    s.retryCount = 0;
    SetDlgItemInt(s.transferDialog, xmodem::kRetriesItem, 0, FALSE);
}

void Link::showBytes(uint64_t bytes) {
    SetDlgItemInt(transferState().transferDialog, xmodem::kBlocksItem, xmodem::shownKilobytes(bytes), FALSE);
}

std::vector<uint8_t> Link::encodeText(const std::string& text) const {
    std::vector<uint8_t> field;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int capacity = dataCapacity(agreement_.sendLimit, agreement_.longPackets, checkType_);
    encodeData(bytes, static_cast<int>(text.size()), agreement_.sending, capacity, field);
    return field;
}

}  // namespace brisk::kermit
