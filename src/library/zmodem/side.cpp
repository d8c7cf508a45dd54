/*
 * Puts a session's outgoing frames on the line and makes the checks that go between them. Each
 * send encodes into out_, then flush() writes the bytes in one call and empties the encoder, so no
 * frame carries into the next. stopped() turns the shared transfer state into a result code, while
 * countError() and showPosition() update the progress dialog.
 */
#include "library/zmodem/side.h"

#include <brisklane/platform.h>

#include "library/xmodem/byte_io.h"
#include "library/xmodem/transfer.h"
#include "library/zmodem/zmodem.h"

namespace brisk::zmodem {

namespace {

constexpr unsigned kQueryEvery = 16;

}  // namespace

void sendCancel(int16_t handle) {
    static constexpr uint8_t kCancel[16] = {ZDLE, ZDLE, ZDLE, ZDLE, ZDLE, ZDLE, ZDLE, ZDLE,
                                            8,    8,    8,    8,    8,    8,    8,    8};
    xmodem::writeBytes(handle, kCancel, sizeof kCancel);
}

bool Side::flush() {
    const auto count = static_cast<int>(out_.bytes().size());
    const bool sent = xmodem::writeBytes(handle_, out_.bytes().data(), count) == count;
    // Cleared after a short write too: the unsent rest is dropped, and false is the caller's only
    // sign of it.
    out_.clear();
    return sent;
}

bool Side::sendHex(const Header& header) {
    traceHeader("sent", header);
    out_.hexHeader(header);
    return flush();
}

bool Side::sendBinary(const Header& header) {
    traceHeader("sent", header);
    out_.binaryHeader(header, crc32_);
    return flush();
}

bool Side::sendWithData(const Header& header, const uint8_t* data, size_t count, uint8_t end) {
    traceHeader("sent", header);
    out_.binaryHeader(header, crc32_);
    out_.subpacket(data, count, end, crc32_);
    return flush();
}

int16_t Side::stopped() {
    TransferState& ts = transferState();
    // Tested before the lost device, so a cancel decides the result when both hold.
    if (ts.cancelRequested) {
        sendCancel(handle_);
        return kCancelledHere;
    }
    // The status is asked now and then: a query that repeats its answer within a tick waits
    // for the next one, which a stream of subpackets must not do at each.
    if (++calls_ % kQueryEvery == 0) xmodem::bytesWaiting(handle_);
    return ts.transferLost ? kFailed : 0;
}

void Side::countError() {
    TransferState& ts = transferState();
    ++ts.retryCount;
    SetDlgItemInt(ts.transferDialog, xmodem::kRetriesItem, static_cast<UINT>(ts.retryCount), FALSE);
}

void Side::showPosition(uint32_t position) {
    // The initial 0xFFFFFFFF lets even position 0 be drawn; later, 1025 and 2048 both round to 2
    // KB, so the second is skipped.
    if (xmodem::shownKilobytes(position) == shownKb_) return;
    shownKb_ = xmodem::shownKilobytes(position);
    SetDlgItemInt(transferState().transferDialog, xmodem::kBlocksItem, shownKb_, FALSE);
}

}  // namespace brisk::zmodem
