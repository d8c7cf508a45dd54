// The sender: waits for the receiver's invitation (which chooses checksum or CRC), sends
// the file in 128-byte blocks, each answered by the receiver, and ends with EOT.
#include <brisklane/platform.h>
#include <brisklane/serial.h>

#include "core/library_state.h"
#include "stream/waits.h"
#include "xmodem/block.h"
#include "xmodem/byte_io.h"
#include "xmodem/transfer.h"

namespace brisk::xmodem {

namespace {

constexpr int kStartTries = 12;
constexpr int kMaxEndOfTransmissions = 10;
constexpr UINT kReadFailed = 0xFFFF;

// Sends the block in blockBuffer byte by byte under the low 8 bits of `number`.
void sendBlock(int16_t handle, int16_t number, bool crcMode) {
    const uint8_t* data = state().blockBuffer;
    const auto numberByte = static_cast<uint8_t>(number & 0xFF);
    writeByte(handle, SOH);
    writeByte(handle, numberByte);
    writeByte(handle, static_cast<uint8_t>(255 - numberByte));
    for (int i = 0; i < kBlockData; ++i) writeByte(handle, data[i]);
    if (crcMode) {
        const uint16_t crc = crc16Xmodem(data, kBlockBufferSize);
        writeByte(handle, static_cast<uint8_t>(crc >> 8));
        writeByte(handle, static_cast<uint8_t>(crc & 0xFF));
    } else {
        writeByte(handle, checksum(data));
    }
}

// EOT, sent again while the receiver answers it with anything but ACK: a NAK (some
// receivers refuse the first EOT, to be sure it was not noise), a new invitation, noise.
// 1 on an ACK or when no answer comes (a receiver may end without its ACK reaching us);
// -6 when no EOT of the ten was taken.
int16_t sendEndOfTransmission(int16_t handle) {
    for (int sent = 0; sent < kMaxEndOfTransmissions; ++sent) {
        writeByte(handle, EOT);
        const int16_t answer = readByteTimed(handle, 10);
        if (answer == ACK || answer == -1) return 1;
    }
    return -6;
}

// The receiver's invitation: NAK asks for checksum mode, the letter C for CRC mode. Every
// other byte, and every read that ends without one, uses up one of the tries. Returns the
// last read.
int16_t awaitInvitation(int16_t handle) {
    int16_t read = -1;
    for (int tries = 0; tries < kStartTries; ++tries) {
        read = readByteTimed(handle, 5);
        if (read == NAK || read == CRC_INVITATION) break;
    }
    return read;
}

}  // namespace

int16_t xmodemSend(HWND owner, int16_t handle, const char* path) {
    const HFILE file = _lopen(path, OF_READ);
    if (file == HFILE_ERROR) return -3;
    if (beginTransfer(owner, "XMODEM Transmit", path) == 0) {
        _lclose(file);
        return -1;
    }
    LibraryState& s = state();

    s.retryCount = 0;
    const int16_t invitation = awaitInvitation(handle);
    s.retryCount = 0;
    const bool crcMode = invitation == CRC_INVITATION;
    if (crcMode) {
        SetDlgItemText(s.transferDialog, kMethodItem, "CRC");
    } else if (invitation != NAK) {
        s.retryCount = kRetryLimit;  // no start: no block is sent
    }

    int16_t blockNumber = 1;
    bool endOfFile = false;
    int16_t reply = 0;
    bool fileFailed = false;
    LONG blockStart = 0;  // file offset of the data of the block in hand
    while (s.retryCount < kRetryLimit && !endOfFile && reply != CAN) {
        const UINT got = _lread(file, s.blockBuffer, kBlockData);
        if (got == kReadFailed) {
            // Going on would end the file early and report it sent.
            fileFailed = true;
            sendCancel(handle);
            break;
        }
        if (got < static_cast<UINT>(kBlockData)) {
            padBlock(s.blockBuffer, static_cast<int>(got));
            endOfFile = true;
        }
        if (got == 0) break;
        SetDlgItemInt(s.transferDialog, kBlocksItem, static_cast<UINT>(blockNumber), FALSE);
        if (s.cancelRequested) {
            sendCancel(handle);
            break;
        }
        sendBlock(handle, blockNumber, crcMode);
        waitOutputDrained(handle);
        reply = readByteTimed(handle, 10);
        if (reply == ACK) {
            ++blockNumber;
            blockStart += static_cast<LONG>(got);
            s.retryCount = 0;
            SetDlgItemInt(s.transferDialog, kRetriesItem, 0, FALSE);
            continue;
        }
        endOfFile = false;  // the block in hand was not taken
        if (reply == CAN) break;
        // NAK, any other byte, or no answer at all (a lost or garbled answer looks the
        // same): send this block again, under the same number, from the same offset.
        ++s.retryCount;
        SetDlgItemInt(s.transferDialog, kRetriesItem, static_cast<UINT>(s.retryCount), FALSE);
        if (_llseek(file, blockStart, SEEK_FROM_START) == -1) {
            // Sending other data under this block number would corrupt the copy.
            fileFailed = true;
            sendCancel(handle);
            break;
        }
    }

    int16_t runResult = fileFailed ? -3 : 0;
    if (endOfFile) runResult = sendEndOfTransmission(handle);
    _lclose(file);
    endTransfer();

    if (s.cancelRequested) return -4;
    if (reply == CAN) return -5;
    if (s.retryCount >= kRetryLimit) return -6;
    return runResult;
}

}  // namespace brisk::xmodem

int16_t SERIALXMODEMTRANSMIT(int16_t handle, const char* path) {
    return brisk::xmodem::runTransfer(handle, path, &brisk::xmodem::xmodemSend);
}
