// The sender: waits for the receiver's invitation (which chooses checksum or CRC), sends
// the file in blocks, each answered by the receiver, and ends it with EOT. With YMODEM each
// file is preceded by a block 0 with its name and size, and an empty block 0 closes the
// batch.
#include <brisklane/platform.h>
#include <brisklane/serial.h>
#include <brisklane/transfer.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "library/core/library_state.h"
#include "library/ports/line_errors.h"
#include "library/stream/waits.h"
#include "library/xmodem/batch_header.h"
#include "library/xmodem/block.h"
#include "library/xmodem/byte_io.h"
#include "library/xmodem/engine.h"
#include "library/xmodem/transfer.h"

namespace brisk::xmodem {

namespace {

constexpr int kStartTries = 12;
// The prompt wait: how long the receiver's invitation is awaited, whatever else arrives (a
// boot loader's banner, an echo, a login prompt), and how soon a CAN's partner must follow.
constexpr uint32_t kPromptStartWait = 60000;
constexpr uint32_t kCanPairWait = 1000;
constexpr int kMaxEndOfTransmissions = 10;
// The prompt sender's EOT that no receiver acknowledged.
constexpr int16_t kEndUnacknowledged = SERIAL_TRANSFER_NO_END;
constexpr UINT kReadFailed = 0xFFFF;
constexpr LONG kSizeUnknown = -1;
// A long block goes out while more than this remains, so that its fill stays below 128.
constexpr LONG kLongBlockLeast = kLongBlockData - kBlockData;

// The file's length, its position back at the start; kSizeUnknown when either seek fails.
LONG fileSize(HFILE file) {
    const LONG size = _llseek(file, 0, SEEK_FROM_END);
    if (size < 0 || _llseek(file, 0, SEEK_FROM_START) != 0) return kSizeUnknown;
    return size;
}

// The file's data as the sender takes it, block by block. The prompt sender reads ahead in
// pieces, so that a 128-byte block costs no system call of its own and a block sent again
// comes from the piece still held; the paced one reads each block from the file as it goes.
class FileBlocks {
public:
    FileBlocks(HFILE file, bool readAhead) : file_(file), readAhead_(readAhead) {}

    // Up to `count` bytes from the file position `offset`, which is where the last read
    // ended or, after rewind, where it went back to: fewer at the end, kReadFailed on failure.
    UINT read(LONG offset, uint8_t* out, UINT count) {
        if (!readAhead_) return _lread(file_, out, count);
        UINT done = 0;
        while (done < count) {
            const LONG at = offset + static_cast<LONG>(done);
            if (at < pieceStart_ || at >= pieceStart_ + static_cast<LONG>(pieceLength_)) {
                if (atEnd_ && at >= pieceStart_ + static_cast<LONG>(pieceLength_)) break;
                if (!fill(at)) return kReadFailed;
                if (pieceLength_ == 0) break;
            }
            const auto from = static_cast<size_t>(at - pieceStart_);
            const UINT n = std::min<UINT>(count - done, static_cast<UINT>(pieceLength_ - from));
            std::memcpy(out + done, piece_.data() + from, n);
            done += n;
        }
        return done;
    }

    // The next read starts at `offset` again; false when the file cannot go back there.
    bool rewind(LONG offset) {
        if (readAhead_ && offset >= pieceStart_ && offset <= pieceStart_ + static_cast<LONG>(pieceLength_)) {
            return true;
        }
        if (_llseek(file_, offset, SEEK_FROM_START) == -1) return false;
        pieceStart_ = offset;
        pieceLength_ = 0;
        atEnd_ = false;
        return true;
    }

private:
    static constexpr UINT kPiece = 16384;

    // The piece that starts at `offset`, read from the file.
    bool fill(LONG offset) {
        if (offset != pieceStart_ + static_cast<LONG>(pieceLength_) &&
            _llseek(file_, offset, SEEK_FROM_START) == -1) {
            return false;
        }
        piece_.resize(kPiece);
        const UINT got = _lread(file_, piece_.data(), kPiece);
        if (got == kReadFailed) return false;
        pieceStart_ = offset;
        pieceLength_ = got;
        atEnd_ = got < kPiece;
        return true;
    }

    HFILE file_;
    bool readAhead_;
    std::vector<uint8_t> piece_;
    LONG pieceStart_ = 0;
    UINT pieceLength_ = 0;
    bool atEnd_ = false;
};

class Sender {
public:
    Sender(int16_t handle, const EngineOptions& options) : handle_(handle), options_(options) {}

    // Start, blocks and EOT of every file; the run's result (see xmodemSend's end).
    int16_t run(const std::vector<HFILE>& files, const std::vector<std::string>& paths);
    int16_t reply() const { return reply_; }

private:
    int16_t awaitInvitation();
    int16_t awaitInvitationPromptly();
    bool isInvitation(int16_t read) const;
    int16_t blockAnswer();
    int16_t sendData(HFILE file, LONG size);
    bool sendHeader(const BatchHeader& header, bool silenceEnds);
    int16_t sendEndOfTransmission();
    void sendBlock(int16_t number, const uint8_t* data, int size);
    int16_t answer(int16_t seconds) {
        return readByteWithin(handle_, static_cast<uint32_t>(seconds) * 1000u, options_.wait);
    }
    void countRetry();

    int16_t handle_;
    EngineOptions options_;
    bool crcMode_ = false;
    int16_t reply_ = 0;  // the answer to the last block sent, -1 for none; CAN ends the run
};

// The receiver's invitation: NAK asks for checksum mode, the letter C for CRC mode. Every
// other byte, and every read that ends without one, uses up one of the tries. Returns the
// last read.
int16_t Sender::awaitInvitation() {
    if (options_.prompt()) return awaitInvitationPromptly();
    int16_t read = -1;
    for (int tries = 0; tries < kStartTries; ++tries) {
        read = answer(5);
        if (isInvitation(read) || transferState().transferLost) break;
    }
    return read;
}

// The prompt wait: the invitation for up to 60 s, every other byte passed over; two CANs in
// a row end the wait as the receiver's cancel.
int16_t Sender::awaitInvitationPromptly() {
    TransferState& ts = transferState();
    const uint32_t start = GetTickCount();
    int16_t before = -1;
    while (!ts.transferLost && !ts.cancelRequested) {
        const uint32_t waited = GetTickCount() - start;
        if (waited >= kPromptStartWait) break;
        const int16_t read = readByteWithin(handle_, kPromptStartWait - waited, options_.wait);
        if (isInvitation(read)) return read;
        if (read == CAN && before == CAN) {
            reply_ = CAN;
            return read;
        }
        before = read;
    }
    return -1;
}

// The answer to the block just sent. The prompt wait takes a CAN only with a second one
// right behind it (a lone CAN is noise; the byte after it is the answer), and passes over an
// ACK that arrived while the block was still in the transmit queue: no receiver answers a
// block it has not had, so that ACK belongs to an earlier block. More such ACKs than a
// block has bytes count as no answer: the block goes again, and the retries end it.
int16_t Sender::blockAnswer() {
    if (!options_.prompt()) return answer(10);
    for (int passed = 0;; ++passed) {
        int16_t read = answer(10);
        if (read == CAN) {
            read = readByteWithin(handle_, kCanPairWait, options_.wait);
            if (read == CAN) return CAN;
        }
        if (read != ACK) return read;
        if (passed == kLongestFrame) return -1;
        bytesWaiting(handle_);
        if (lineErrors().comStat.cbOutQue == 0) return read;
    }
}

bool Sender::isInvitation(int16_t read) const {
    switch (options_.check) {
    case Check::Crc:
        return read == CRC_INVITATION;
    case Check::Checksum:
        return read == NAK;
    case Check::ReceiverChoice:
        break;
    }
    return read == NAK || read == CRC_INVITATION;
}

void Sender::countRetry() {
    TransferState& ts = transferState();
    ++ts.retryCount;
    SetDlgItemInt(ts.transferDialog, kRetriesItem, static_cast<UINT>(ts.retryCount), FALSE);
}

// Sends the block in `data` under the low 8 bits of `number`: byte by byte and then the
// wait for the transmit queue to drain with the paced wait, in as few device calls as the
// queue allows with the prompt one.
void Sender::sendBlock(int16_t number, const uint8_t* data, int size) {
    uint8_t frame[kLongestFrame];
    int length = 0;
    const auto numberByte = static_cast<uint8_t>(number & 0xFF);
    frame[length++] = size == kBlockData ? SOH : STX;
    frame[length++] = numberByte;
    frame[length++] = static_cast<uint8_t>(255 - numberByte);
    std::memcpy(frame + length, data, static_cast<size_t>(size));
    length += size;
    if (crcMode_) {
        // The data area is followed by two zero bytes: the CRC of the data alone.
        const uint16_t crc = crc16Xmodem(data, static_cast<uint16_t>(size + 2));
        frame[length++] = static_cast<uint8_t>(crc >> 8);
        frame[length++] = static_cast<uint8_t>(crc & 0xFF);
    } else {
        frame[length++] = checksum(data, size);
    }
    if (options_.prompt()) {
        // An answer received already was given before this block was sent: it cannot
        // answer it. The queue alone is dropped: the wait that took the last answer read the
        // device to its end, so a byte not in the queue came after that answer, and reading
        // the device here would catch only what came in the moment since, at a system call
        // a block.
        dropReceived(handle_);
        writeBytes(handle_, frame, length);
        return;
    }
    for (int i = 0; i < length; ++i) writeByte(handle_, frame[i]);
    waitOutputDrained(handle_);
}

// EOT, sent again while the receiver answers it with anything but ACK: a NAK (some
// receivers refuse the first EOT, to be sure it was not noise), a new invitation, noise.
// 1 on an ACK; with the paced wait also when no answer comes (a receiver may end without
// its ACK reaching us), while the prompt wait sends the EOT again then and reports an end
// that was never acknowledged (kEndUnacknowledged). -6 when no EOT of the ten was taken,
// or the device is lost.
int16_t Sender::sendEndOfTransmission() {
    bool answered = false;
    for (int sent = 0; sent < kMaxEndOfTransmissions; ++sent) {
        writeByte(handle_, EOT);
        const int16_t read = answer(10);
        if (transferState().transferLost) return SERIAL_TRANSFER_TIMED_OUT;
        if (read == ACK) return 1;
        if (read == -1 && !options_.prompt()) return 1;
        answered = answered || read != -1;
    }
    return options_.prompt() && !answered ? kEndUnacknowledged : SERIAL_TRANSFER_TIMED_OUT;
}

// The blocks of one file and its EOT: 1 when it was sent, 0 when the run stopped (on a
// cancel, the receiver's CAN or the retry limit), -3 when the file failed.
int16_t Sender::sendData(HFILE file, LONG size) {
    TransferState& ts = transferState();
    int16_t blockNumber = 1;
    bool endOfFile = false;
    LONG blockStart = 0;  // file offset of the data of the block in hand
    FileBlocks blocks(file, options_.prompt());
    reply_ = 0;
    while (ts.retryCount < kRetryLimit && !endOfFile && reply_ != CAN) {
        const bool longBlock = options_.blockSize == kLongBlockData &&
                               (size == kSizeUnknown || size - blockStart > kLongBlockLeast);
        const int blockSize = longBlock ? kLongBlockData : kBlockData;
        uint8_t* data = blockData(blockSize);
        const UINT got = blocks.read(blockStart, data, static_cast<UINT>(blockSize));
        if (got == kReadFailed) {
            // Going on would end the file early and report it sent.
            sendCancel(handle_);
            return SERIAL_TRANSFER_FILE_ERROR;
        }
        if (got < static_cast<UINT>(blockSize)) {
            padBlock(data, static_cast<int>(got), blockSize);
            endOfFile = true;
        }
        if (got == 0) break;
        SetDlgItemInt(ts.transferDialog, kBlocksItem, static_cast<UINT>(blockNumber), FALSE);
        if (ts.cancelRequested) {
            sendCancel(handle_);
            break;
        }
        sendBlock(blockNumber, data, blockSize);
        reply_ = blockAnswer();
        if (reply_ == ACK) {
            ++blockNumber;
            blockStart += static_cast<LONG>(got);
            // The count shown changes only after a retry.
            if (ts.retryCount != 0) {
                ts.retryCount = 0;
                SetDlgItemInt(ts.transferDialog, kRetriesItem, 0, FALSE);
            }
            continue;
        }
        endOfFile = false;  // the block in hand was not taken
        if (reply_ == CAN) break;
        if (ts.transferLost) {
            ts.retryCount = kRetryLimit;
            break;
        }
        // NAK, any other byte, or no answer at all (a lost or garbled answer looks the
        // same): send this block again, under the same number, from the same offset.
        countRetry();
        if (!blocks.rewind(blockStart)) {
            // Sending other data under this block number would corrupt the copy.
            sendCancel(handle_);
            return SERIAL_TRANSFER_FILE_ERROR;
        }
    }
    return endOfFile ? sendEndOfTransmission() : 0;
}

// A YMODEM block 0, sent until it is acknowledged. False when the run stops (a cancel, the
// receiver's CAN, the retry limit); with `silenceEnds` no answer counts as taken, as for
// the closing block, which a receiver may leave unanswered as it ends.
bool Sender::sendHeader(const BatchHeader& header, bool silenceEnds) {
    TransferState& ts = transferState();
    uint8_t* data = blockData(header.blockSize());
    while (ts.retryCount < kRetryLimit) {
        if (ts.cancelRequested) {
            sendCancel(handle_);
            return false;
        }
        header.fill(data);
        sendBlock(0, data, header.blockSize());
        reply_ = blockAnswer();
        if (reply_ == ACK || (reply_ == -1 && silenceEnds && !ts.transferLost)) {
            ts.retryCount = 0;
            return true;
        }
        if (reply_ == CAN) return false;
        if (ts.transferLost) {
            ts.retryCount = kRetryLimit;
            return false;
        }
        countRetry();
    }
    return false;
}

int16_t Sender::run(const std::vector<HFILE>& files, const std::vector<std::string>& paths) {
    TransferState& ts = transferState();
    ts.retryCount = 0;
    // The prompt wait starts afresh: what arrived before the transfer (a banner, an echo)
    // is no answer, though an invitation that came last still stands, as does one the
    // caller read last when nothing newer is waiting.
    const int16_t waiting = options_.prompt() ? dropWaiting(handle_) : -1;
    const int16_t last = waiting != -1 ? waiting : options_.invitation;
    const int16_t invitation = isInvitation(last) ? last : awaitInvitation();
    ts.retryCount = 0;
    if (!isInvitation(invitation)) {
        if (reply_ != CAN) ts.retryCount = kRetryLimit;  // no start: no block is sent
        return 0;
    }
    crcMode_ = invitation == CRC_INVITATION;
    if (crcMode_) SetDlgItemText(ts.transferDialog, kMethodItem, "CRC");
    // The classic 128-byte blocks go by the reads alone; longer ones by the size.
    const bool sized = options_.protocol == Protocol::Ymodem || options_.blockSize != kBlockData;
    for (size_t i = 0; i < files.size(); ++i) {
        const LONG size = sized ? fileSize(files[i]) : kSizeUnknown;
        if (sized && size == kSizeUnknown) {
            sendCancel(handle_);
            return SERIAL_TRANSFER_FILE_ERROR;
        }
        if (options_.protocol != Protocol::Ymodem) return sendData(files[i], size);
        SetDlgItemText(ts.transferDialog, kFileItem, paths[i].c_str());
        if (!sendHeader(BatchHeader::forFile(paths[i], size), false)) return 0;
        // The receiver invites the file's data as it invited the batch.
        if (!isInvitation(awaitInvitation())) {
            if (reply_ != CAN) ts.retryCount = kRetryLimit;
            return 0;
        }
        const int16_t sent = sendData(files[i], size);
        if (sent != 1) return sent;
        if (!isInvitation(awaitInvitation())) {
            if (reply_ != CAN) ts.retryCount = kRetryLimit;
            return 0;
        }
    }
    return sendHeader(BatchHeader::closing(), true) ? 1 : 0;
}

}  // namespace

int16_t sendFiles(HWND owner, int16_t handle, const std::vector<std::string>& paths,
                  const EngineOptions& options) {
    std::vector<HFILE> files;
    for (const std::string& path : paths) {
        const HFILE file = _lopen(path.c_str(), OF_READ);
        if (file == HFILE_ERROR) {
            for (const HFILE opened : files) _lclose(opened);
            return SERIAL_TRANSFER_FILE_ERROR;
        }
        files.push_back(file);
    }
    const auto closeAll = [&files] {
        for (const HFILE file : files) _lclose(file);
    };
    const char* shown = paths.empty() ? "" : paths.front().c_str();
    if (beginTransfer(owner, transferCaption(options, true).c_str(), shown) == 0) {
        closeAll();
        return SERIAL_TRANSFER_NOT_STARTED;
    }
    TransferState& ts = transferState();
    Sender sender(handle, options);
    const int16_t runResult = sender.run(files, paths);
    closeAll();
    endTransfer();

    if (ts.cancelRequested) return SERIAL_TRANSFER_CANCELLED;
    if (sender.reply() == CAN) return SERIAL_TRANSFER_PEER_CANCELLED;
    if (ts.retryCount >= kRetryLimit) return SERIAL_TRANSFER_TIMED_OUT;
    return runResult;
}

int16_t xmodemSend(HWND owner, int16_t handle, const char* path) {
    return sendFiles(owner, handle, {path}, EngineOptions{});
}

}  // namespace brisk::xmodem

int16_t SERIALXMODEMTRANSMIT(int16_t handle, const char* path) {
    return brisk::xmodem::runTransfer(handle, [path](HWND owner, int16_t device) {
        return brisk::xmodem::xmodemSend(owner, device, path != nullptr ? path : "");
    });
}
