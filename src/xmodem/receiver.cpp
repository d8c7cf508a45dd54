// The receiver: invites the sender (twice for CRC, then for checksum), takes 128-byte
// blocks in sequence, writes a repeated block again over the one it repeats, and ends on
// EOT, on CAN, on a cancel, on a block out of sequence or after 12 errors.
#include <cstring>

#include <brisklane/platform.h>
#include <brisklane/serial.h>

#include "core/library_state.h"
#include "stream/waits.h"
#include "xmodem/block.h"
#include "xmodem/byte_io.h"
#include "xmodem/transfer.h"

namespace brisk::xmodem {

namespace {

constexpr int16_t kCrcInvitations = 2;

struct ReceivedBlock {
    bool complete;  // every byte arrived within the block's wait
    uint8_t number;
    uint8_t complement;
    bool checkMatches;
};

// Reads what follows a header: number, complement, the data into blockBuffer and the check.
// A block whose bytes have not all arrived within the wait is not read at all: a byte that
// is not there would read as 0, and a check over zeros matches zeros.
ReceivedBlock readBlock(int16_t handle, bool crcMode) {
    LibraryState& s = state();
    // Waiting for the check as well: a sound block is whole only once its check is here.
    const uint16_t length = kBlockBody + (crcMode ? kCrcLength : kChecksumLength);
    waitInputCount(handle, length);
    ReceivedBlock block{};
    block.complete = s.comStat.cbInQue >= length;
    if (!block.complete) return block;
    block.number = static_cast<uint8_t>(readByte(handle));
    block.complement = static_cast<uint8_t>(readByte(handle));
    for (int i = 0; i < kBlockData; ++i) s.blockBuffer[i] = static_cast<uint8_t>(readByte(handle));
    if (crcMode) {
        const auto high = static_cast<uint16_t>(readByte(handle));
        const auto low = static_cast<uint16_t>(readByte(handle));
        block.checkMatches =
            static_cast<uint16_t>(high * 256 + low) == crc16Xmodem(s.blockBuffer, kBlockBufferSize);
    } else {
        block.checkMatches = static_cast<uint16_t>(readByte(handle)) == checksum(s.blockBuffer);
    }
    return block;
}

// A block damaged on the line: cut short, its number and complement disagreeing, or its
// check failing. Judged before the sequence, so that noise on the number byte costs a
// retry rather than the transfer.
bool damaged(const ReceivedBlock& block) {
    return !block.complete || block.complement != static_cast<uint8_t>(255 - block.number) ||
           !block.checkMatches;
}

enum class Invited { Block, EmptyFile, Nothing };

// Invitations: the letter C twice, then NAK; the mode follows the one answered. A sender
// with an empty file answers with EOT at once and sends it again when that is not
// acknowledged; two EOTs in a row (no other byte between) end an empty transfer, while a
// single EOT may be line noise.
Invited invite(int16_t handle, bool& crcMode) {
    LibraryState& s = state();
    s.retryCount = 0;
    bool eotAnswered = false;
    while (s.retryCount < kRetryLimit && !s.cancelRequested) {
        ++s.retryCount;
        crcMode = s.retryCount <= kCrcInvitations;
        writeByte(handle, crcMode ? CRC_INVITATION : NAK);
        const int16_t answer = readByteTimed(handle, 4);
        if (answer == SOH) return Invited::Block;
        if (answer == EOT && eotAnswered) return Invited::EmptyFile;
        if (answer != -1) {
            eotAnswered = answer == EOT;
            pauseAndPump(1000);
        }
    }
    return Invited::Nothing;
}

constexpr int16_t kFileFailed = -3;  // in place of a header: the file could not be written

// The blocks, from the one whose SOH answered the invitations; returns the last header
// read (SOH, EOT, CAN, another byte or -1), or kFileFailed.
int16_t receiveBlocks(int16_t handle, HFILE file, bool crcMode) {
    LibraryState& s = state();
    s.retryCount = 0;
    int16_t lastBlock = 0;
    bool anyWritten = false;
    uint8_t lastWritten[kBlockData];  // the data of the block written last
    bool firstCycle = true;
    int16_t header = SOH;
    while (s.retryCount < kRetryLimit) {
        if (s.cancelRequested) {
            sendCancel(handle);
            break;
        }
        if (s.readTimedOut) replyError(NAK);
        SetDlgItemInt(s.transferDialog, kBlocksItem, static_cast<UINT>(lastBlock + 1), FALSE);
        if (!firstCycle) {
            header = readByteTimed(handle, 10);
            if (header == -1) continue;
            if (header == CAN) break;
            if (header == EOT) {
                writeByte(handle, ACK);
                break;
            }
        }
        firstCycle = false;
        const ReceivedBlock block = readBlock(handle, crcMode);
        if (header != SOH || damaged(block)) {
            replyError(NAK);
            continue;
        }
        // Before any block has been written there is nothing a block could repeat, so a
        // first block numbered 0 is out of sequence like any other wrong number.
        const bool repeat = anyWritten && block.number == static_cast<uint8_t>(lastBlock);
        const bool next = block.number == static_cast<uint8_t>(lastBlock + 1);
        if (repeat && std::memcmp(s.blockBuffer, lastWritten, kBlockData) != 0) {
            // A repeat carries the data of the block it repeats; other data under the last
            // number is a block whose number was damaged into it, not one to write over it.
            replyError(NAK);
            continue;
        }
        if (!repeat && !next) {
            writeByte(handle, CAN);
            replyError(CAN);
            break;
        }
        s.retryCount = 0;
        const bool placed = !repeat || _llseek(file, -kBlockData, SEEK_FROM_CURRENT) != -1;
        if (!placed || _lwrite(file, s.blockBuffer, kBlockData) != kBlockData) {
            sendCancel(handle);
            return kFileFailed;
        }
        anyWritten = true;
        std::memcpy(lastWritten, s.blockBuffer, kBlockData);
        if (next) ++lastBlock;
        writeByte(handle, ACK);
    }
    return header;
}

}  // namespace

int16_t xmodemReceive(HWND owner, int16_t handle, const char* path) {
    const HFILE file = _lcreat(path, FILE_ATTR_NORMAL);
    if (file == HFILE_ERROR) return -3;
    if (beginTransfer(owner, "XMODEM Receive", path) == 0) {
        _lclose(file);
        return -1;
    }
    LibraryState& s = state();

    bool crcMode = false;
    const Invited invited = invite(handle, crcMode);
    if (invited == Invited::Nothing && s.retryCount >= kRetryLimit) {
        _lclose(file);
        endTransfer();
        return -6;
    }
    if (crcMode) SetDlgItemText(s.transferDialog, kMethodItem, "CRC");

    int16_t header = -1;
    if (invited == Invited::EmptyFile) {
        s.retryCount = 0;
        writeByte(handle, ACK);
        header = EOT;
    } else {
        // After a cancel the first cycle sends CAN CAN before anything is read.
        header = receiveBlocks(handle, file, crcMode);
    }
    _lclose(file);
    endTransfer();
    if (header == kFileFailed) return -3;
    if (s.cancelRequested) return -4;
    if (header == CAN) return -5;
    if (s.retryCount >= kRetryLimit) return -6;
    if (header == EOT) return 1;
    return 0;
}

}  // namespace brisk::xmodem

int16_t SERIALXMODEMRECEIVE(int16_t handle, const char* path) {
    return brisk::xmodem::runTransfer(handle, path, &brisk::xmodem::xmodemReceive);
}
