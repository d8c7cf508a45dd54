// The receiver: invites the sender (twice for CRC, then for checksum, unless the check is
// fixed), takes blocks in sequence, writes a repeated block again over the one it repeats,
// and ends on EOT, on CAN, on a cancel, on a block out of sequence or after 12 errors. With
// YMODEM each file's block 0 names the file and its size, and an empty one ends the batch.
#include <algorithm>
#include <cstring>
#include <vector>

#include <brisklane/platform.h>
#include <brisklane/serial.h>
#include <brisklane/transfer.h>

#include "library/core/library_state.h"
#include "library/stream/waits.h"
#include "library/xmodem/batch_header.h"
#include "library/xmodem/block.h"
#include "library/xmodem/byte_io.h"
#include "library/xmodem/engine.h"
#include "library/xmodem/file_sink.h"
#include "library/xmodem/received_file.h"
#include "library/xmodem/transfer.h"

namespace brisk::xmodem {

namespace {

constexpr int16_t kCrcInvitations = 2;
constexpr uint8_t kZmodemPad = '*';  // a ZMODEM header's first byte
// How a ZMODEM sender's ZRQINIT begins: ZPAD ZPAD ZDLE, a hex header of type 0.
constexpr uint8_t kZmodemRequest[] = {kZmodemPad, kZmodemPad, CAN, 'B', '0', '0'};
// In place of an answer to an invitation: a ZMODEM sender's ZRQINIT.
constexpr int16_t kZmodemStart = -2;
constexpr uint32_t kZmodemGap = 500;  // between the bytes of one ZRQINIT, at any rate
constexpr uint32_t kInvitationWait = 4000;
// The prompt wait invites for this long, whatever else arrives, and takes a CAN only when a
// second one follows within kCanPairWait.
constexpr uint32_t kPromptStartWait = 60000;
constexpr uint32_t kCanPairWait = 1000;
// The prompt receive ends a transfer whose sender sends the same block more often than
// this in a row: it would never get past it.
constexpr int kRepeatLimit = 10;
constexpr uint32_t kHeaderWait = 10000;
// Prompt wait: a block whose bytes stop coming for this long is cut short.
constexpr uint32_t kBlockGap = 5000;
// A sender that has sent EOT waits for the answer; a byte within this time shows that the
// "EOT" was the number byte of a block whose header was lost on the line (block 4's number
// is EOT's code), so it is a bad block, not the end of the file.
constexpr uint32_t kEotQuiet = 100;
// In place of a header: the file could not be created or written; the name was refused;
// no block in answer to the invitations: -6 whatever else happened.
constexpr int16_t kFileFailed = SERIAL_TRANSFER_FILE_ERROR;
constexpr int16_t kNameRefused = SERIAL_TRANSFER_NAME_REFUSED;
constexpr int16_t kNoStart = SERIAL_TRANSFER_TIMED_OUT;
constexpr int16_t kShortFile = SERIAL_TRANSFER_SHORT_FILE;

struct ReceivedBlock {
    bool complete;  // every byte arrived within the block's wait
    uint8_t number;
    uint8_t complement;
    bool checkMatches;
};

// A block damaged on the line: cut short, its number and complement disagreeing, or its
// check failing. Judged before the sequence, so that noise on the number byte costs a
// retry rather than the transfer.
bool damaged(const ReceivedBlock& block) {
    return !block.complete || block.complement != static_cast<uint8_t>(255 - block.number) ||
           !block.checkMatches;
}

// A YMODEM block 0: the next file of the batch, created inside the folder, or the end.
class HeaderSink final : public BlockSink {
public:
    HeaderSink(std::string folder, const EngineOptions& options)
        : folder_(std::move(folder)), replace_(options.replace), mapNames_(options.mapNames) {}

    Stored store(const uint8_t* data, int size, bool /*repeat*/) override {
        header_ = BatchHeader::parse(data, size);
        received_ = true;
        if (header_.closesBatch()) return Stored::Last;
        SerialTransferFile& account = transferState().lastFile;
        copyToField(account.name, sizeof account.name, header_.name().c_str());
        account.declared = header_.size();
        account.received = 0;
        switch (createReceivedFile(folder_, header_.name(), replace_, mapNames_, path_, file_)) {
        case Created::Made:
            return Stored::Last;
        case Created::Refused:
            return Stored::Refused;
        case Created::Failed:
            break;
        }
        return Stored::Failed;
    }

    bool received() const { return received_; }
    const BatchHeader& header() const { return header_; }
    const std::string& path() const { return path_; }
    HFILE file() const { return file_; }

private:
    std::string folder_;
    bool replace_;
    bool mapNames_;
    bool received_ = false;
    BatchHeader header_;
    std::string path_;
    HFILE file_ = HFILE_ERROR;
};

enum class Invited { Block, EmptyFile, Cancelled, Nothing };

class Receiver {
public:
    Receiver(int16_t handle, const EngineOptions& options) : handle_(handle), options_(options) {}

    Invited invite(bool oneEotEnds);
    int16_t receiveBlocks(BlockSink& sink, int16_t firstNumber);
    bool crcMode() const { return crcMode_; }
    int16_t handle() const { return handle_; }
    const EngineOptions& options() const { return options_; }

private:
    uint8_t invitation(int16_t count) const;
    bool inviting(uint32_t start) const;
    int16_t invitationAnswer();
    int blockSizeOf(int16_t header) const;
    ReceivedBlock readBlock(int size, uint8_t* data);
    bool eotStandsAlone();
    bool zmodemSenderFollows();
    void reject(uint8_t code) { replyError(code, options_.wait); }

    int16_t handle_;
    EngineOptions options_;
    bool crcMode_ = false;
    int16_t header_ = -1;  // the last byte read in place of a block, -1 for none
};

// The invitation of the count-th try: the letter C for CRC, NAK for the checksum; with
// the receiver's choice C twice, then NAK.
uint8_t Receiver::invitation(int16_t count) const {
    switch (options_.check) {
    case Check::Crc:
        return CRC_INVITATION;
    case Check::Checksum:
        return NAK;
    case Check::ReceiverChoice:
        break;
    }
    return count <= kCrcInvitations ? CRC_INVITATION : NAK;
}

// The data bytes of a block that starts with `header`; 0 for a byte that starts none.
int Receiver::blockSizeOf(int16_t header) const {
    if (header == SOH) return kBlockData;
    if (header == STX && options_.takesLongBlocks()) return kLongBlockData;
    return 0;
}

// The paced wait invites kRetryLimit times, the prompt one for kPromptStartWait.
bool Receiver::inviting(uint32_t start) const {
    const TransferState& ts = transferState();
    if (ts.cancelRequested) return false;
    return options_.prompt() ? !timeElapsed(start, kPromptStartWait) : ts.retryCount < kRetryLimit;
}

// What answers an invitation within its wait. The prompt wait passes over bytes that no
// sender says there (a banner, an echo): only a block's start, EOT and CAN count.
int16_t Receiver::invitationAnswer() {
    if (!options_.prompt()) return readByteWithin(handle_, kInvitationWait, options_.wait);
    const uint32_t sent = GetTickCount();
    for (;;) {
        const uint32_t waited = GetTickCount() - sent;
        if (waited >= kInvitationWait) return -1;
        const int16_t read = readByteWithin(handle_, kInvitationWait - waited, options_.wait);
        if (read == -1 || blockSizeOf(read) != 0 || read == EOT || read == CAN) return read;
        if (read == kZmodemPad && zmodemSenderFollows()) return kZmodemStart;
    }
}

// Invitations; the mode follows the one answered. A sender with an empty file answers with
// EOT at once and sends it again when that is not acknowledged; two EOTs in a row (no
// other byte between) end an empty transfer, while a single EOT may be line noise, unless
// the file was announced empty (`oneEotEnds`).
Invited Receiver::invite(bool oneEotEnds) {
    TransferState& ts = transferState();
    ts.retryCount = 0;
    bool eotAnswered = false;
    int16_t previous = -1;
    const uint32_t start = GetTickCount();
    while (inviting(start)) {
        if (ts.transferLost) break;
        ++ts.retryCount;
        const uint8_t letter = invitation(ts.retryCount);
        crcMode_ = letter == CRC_INVITATION;
        writeByte(handle_, letter);
        const int16_t answer = invitationAnswer();
        if (blockSizeOf(answer) != 0) {
            header_ = answer;
            return Invited::Block;
        }
        // An EOT with bytes right behind it is no sender's answer: it is noise.
        const bool eot = answer == EOT && eotStandsAlone();
        if (eot && (eotAnswered || oneEotEnds)) return Invited::EmptyFile;
        if (options_.prompt() && answer == CAN && previous == CAN) {
            header_ = CAN;
            return Invited::Cancelled;
        }
        if (answer == kZmodemStart) {
            // It waits for a ZMODEM receiver and never answers an invitation.
            ts.farStart = SERIAL_PROTOCOL_ZMODEM;
            ts.retryCount = kRetryLimit;
            break;
        }
        if (answer != -1) {
            eotAnswered = eot;
            // The paced wait lets the rest of what came pass; the prompt one has passed over
            // it already.
            if (!options_.prompt()) pauseAndPump(1000);
        }
        previous = answer;
    }
    if (!ts.cancelRequested) ts.retryCount = kRetryLimit;  // no start
    return Invited::Nothing;
}

// After a '*': the rest of a ZMODEM sender's ZRQINIT ("**", ZDLE, 'B', "00"), which it
// sends in one piece, so that its bytes follow at the line's pace. What is read is dropped
// either way: a '*' starts no block.
bool Receiver::zmodemSenderFollows() {
    constexpr size_t kRest = sizeof kZmodemRequest - 1;
    uint8_t queued[kRest];
    const int got = readBytes(handle_, queued, kRest, kZmodemGap);
    return got == static_cast<int>(kRest) && std::memcmp(queued, kZmodemRequest + 1, kRest) == 0;
}

// A sender waits for the answer to its EOT: the line stays quiet behind it.
bool Receiver::eotStandsAlone() {
    const bool alone = readByteWithin(handle_, kEotQuiet, options_.wait) == -1;
    transferState().readTimedOut = 0;  // the quiet that confirmed the EOT is no missing block
    return alone;
}

// Reads what follows a header: number, complement, the data and the check. A block whose
// bytes have not all arrived within the wait is not read at all: a byte that is not there
// would read as 0, and a check over zeros matches zeros.
ReceivedBlock Receiver::readBlock(int size, uint8_t* data) {
    const int checkLength = crcMode_ ? kCrcLength : kChecksumLength;
    const int length = 2 + size + checkLength;
    ReceivedBlock block{};
    uint16_t check = 0;
    if (options_.prompt()) {
        uint8_t frame[kLongestFrame];
        block.complete = readBytes(handle_, frame, length, kBlockGap) == length;
        if (!block.complete) return block;
        block.number = frame[0];
        block.complement = frame[1];
        std::memcpy(data, frame + 2, static_cast<size_t>(size));
        check = crcMode_ ? static_cast<uint16_t>(frame[2 + size] * 256 + frame[3 + size]) : frame[2 + size];
    } else {
        // Waiting for the check as well: a sound block is whole only once its check is here.
        block.complete = waitInputCount(handle_, static_cast<uint16_t>(length)) >= length;
        if (!block.complete) return block;
        block.number = static_cast<uint8_t>(readByte(handle_));
        block.complement = static_cast<uint8_t>(readByte(handle_));
        for (int i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(readByte(handle_));
        const auto first = static_cast<uint16_t>(readByte(handle_));
        check = crcMode_ ? static_cast<uint16_t>(first * 256 + readByte(handle_)) : first;
    }
    // The data area is followed by two zero bytes: the CRC of the data alone.
    block.checkMatches = check == (crcMode_ ? crc16Xmodem(data, static_cast<uint16_t>(size + 2))
                                            : checksum(data, size));
    return block;
}

// The blocks, from the one whose header answered the invitations, numbered from
// `firstNumber`; returns the last header read (SOH, STX, EOT, CAN, another byte or -1), or
// kFileFailed or kNameRefused.
int16_t Receiver::receiveBlocks(BlockSink& sink, int16_t firstNumber) {
    TransferState& ts = transferState();
    ts.retryCount = 0;
    int16_t lastBlock = static_cast<int16_t>(firstNumber - 1);
    bool anyStored = false;
    uint8_t lastData[kLongBlockData];  // the data of the block stored last
    int lastSize = 0;
    int repeats = 0;  // of the block stored last, in a row
    bool firstCycle = true;
    while (ts.retryCount < kRetryLimit) {
        if (ts.cancelRequested) {
            sendCancel(handle_);
            break;
        }
        if (ts.transferLost) {
            ts.retryCount = kRetryLimit;
            break;
        }
        if (ts.readTimedOut) reject(NAK);
        SetDlgItemInt(ts.transferDialog, kBlocksItem, static_cast<UINT>(lastBlock + 1), FALSE);
        if (!firstCycle) {
            header_ = readByteWithin(handle_, kHeaderWait, options_.wait);
            // The prompt wait takes a lone CAN as noise: the byte after it is the header.
            if (header_ == CAN && options_.prompt()) {
                const int16_t next = readByteWithin(handle_, kCanPairWait, options_.wait);
                if (next == CAN) break;
                header_ = next;  // -1: silence after it, answered as a missing block
            }
            if (header_ == -1) continue;
            if (header_ == CAN) break;
            if (header_ == EOT) {
                if (!eotStandsAlone()) {
                    dropUntilQuiet(handle_, options_.wait);
                    reject(NAK);
                    continue;
                }
                if (!sink.finish()) {
                    sendCancel(handle_);
                    return kFileFailed;
                }
                if (!sink.whole()) {
                    sendCancel(handle_);
                    return kShortFile;
                }
                writeByte(handle_, ACK);
                break;
            }
        }
        firstCycle = false;
        // A byte that starts no block is still followed by a 128-byte block's wait.
        const int size = blockSizeOf(header_);
        uint8_t* data = blockData(size != 0 ? size : kBlockData);
        const ReceivedBlock block = readBlock(size != 0 ? size : kBlockData, data);
        if (size == 0 || damaged(block)) {
            reject(NAK);
            continue;
        }
        // Before any block has been stored there is nothing a block could repeat, so a
        // first block numbered 0 is out of sequence like any other wrong number.
        const bool repeat = anyStored && block.number == static_cast<uint8_t>(lastBlock);
        const bool next = block.number == static_cast<uint8_t>(lastBlock + 1);
        if (repeat && (size != lastSize || std::memcmp(data, lastData, static_cast<size_t>(size)) != 0)) {
            // A repeat carries the data of the block it repeats; other data under the last
            // number is a block whose number was damaged into it, not one to write over it.
            reject(NAK);
            continue;
        }
        if (!repeat && !next) {
            writeByte(handle_, CAN);
            reject(CAN);
            break;
        }
        repeats = repeat ? repeats + 1 : 0;
        if (options_.prompt() && repeats > kRepeatLimit) {
            sendCancel(handle_);
            ts.retryCount = kRetryLimit;
            break;
        }
        ts.retryCount = 0;
        const BlockSink::Stored stored = sink.store(data, size, repeat);
        if (stored == BlockSink::Stored::Failed || stored == BlockSink::Stored::Refused) {
            sendCancel(handle_);
            return stored == BlockSink::Stored::Failed ? kFileFailed : kNameRefused;
        }
        anyStored = true;
        std::memcpy(lastData, data, static_cast<size_t>(size));
        lastSize = size;
        if (next) ++lastBlock;
        writeByte(handle_, ACK);
        if (stored == BlockSink::Stored::Last) break;
    }
    return header_;
}

// The result of a receive that ended on `header` (as receiveBlocks gives it).
int16_t resultOf(int16_t header) {
    const TransferState& ts = transferState();
    if (header == kNoStart) return SERIAL_TRANSFER_TIMED_OUT;
    if (header == kFileFailed) return SERIAL_TRANSFER_FILE_ERROR;
    if (header == kNameRefused) return SERIAL_TRANSFER_NAME_REFUSED;
    if (header == kShortFile) return SERIAL_TRANSFER_SHORT_FILE;
    if (ts.cancelRequested) return SERIAL_TRANSFER_CANCELLED;
    if (header == CAN) return SERIAL_TRANSFER_PEER_CANCELLED;
    if (ts.retryCount >= kRetryLimit) return SERIAL_TRANSFER_TIMED_OUT;
    if (header == EOT) return 1;
    return 0;
}

// One file's data, from the invitations to EOT: the header it ended on; `stored` is what
// the file got.
int16_t receiveData(Receiver& receiver, HFILE file, LONG size, LONG& stored) {
    TransferState& ts = transferState();
    stored = 0;
    const Invited invited = receiver.invite(size == 0);
    if (invited == Invited::Nothing && ts.retryCount >= kRetryLimit) return kNoStart;
    if (receiver.crcMode()) SetDlgItemText(ts.transferDialog, kMethodItem, "CRC");
    if (invited == Invited::Cancelled) return CAN;
    if (invited == Invited::EmptyFile) {
        ts.retryCount = 0;
        if (size > 0) {
            sendCancel(receiver.handle());
            return kShortFile;
        }
        writeByte(receiver.handle(), ACK);
        return EOT;
    }
    // After a cancel the first cycle sends CAN CAN before anything is read.
    FileSink sink(file, size, receiver.options().prompt() ? kFileBuffer : 0);
    const int16_t header = receiver.receiveBlocks(sink, 1);
    stored = sink.stored();
    return header;
}

// A YMODEM batch into `folder`: block 0, the file's data, again until the empty block 0.
int16_t receiveBatch(Receiver& receiver, const std::string& folder) {
    TransferState& ts = transferState();
    for (;;) {
        const Invited invited = receiver.invite(false);
        if (invited == Invited::Nothing && ts.retryCount >= kRetryLimit) return kNoStart;
        if (invited == Invited::Cancelled) return CAN;
        if (invited == Invited::EmptyFile) {
            // An EOT where a block 0 belongs: nothing more is coming.
            writeByte(receiver.handle(), ACK);
            return EOT;
        }
        if (receiver.crcMode()) SetDlgItemText(ts.transferDialog, kMethodItem, "CRC");
        HeaderSink named(folder, receiver.options());
        const int16_t header = receiver.receiveBlocks(named, 0);
        if (!named.received() || header < 0) return header;
        if (named.header().closesBatch()) return EOT;
        SetDlgItemText(ts.transferDialog, kFileItem, named.path().c_str());
        LONG stored = 0;
        const int16_t ended = receiveData(receiver, named.file(), named.header().size(), stored);
        ts.lastFile.received = stored;
        _lclose(named.file());
        if (ended != EOT) return ended;
        named.header().stamp(named.path(), receiver.options().preserveMode);
    }
}

}  // namespace

int16_t receiveFiles(HWND owner, int16_t handle, const char* path, const EngineOptions& options) {
    transferState().farStart = -1;
    const bool batch = options.protocol == Protocol::Ymodem;
    const HFILE file = batch ? HFILE_ERROR : _lcreat(path, FILE_ATTR_NORMAL);
    if (!batch && file == HFILE_ERROR) return SERIAL_TRANSFER_FILE_ERROR;
    if (beginTransfer(owner, transferCaption(options, false).c_str(), path) == 0) {
        if (!batch) _lclose(file);
        return SERIAL_TRANSFER_NOT_STARTED;
    }
    // What arrived before the prompt receive began (a banner, an echo) starts no block. A
    // ZMODEM sender's ZRQINIT among it ends a receive of one file before any invitation:
    // such a sender answers the letter C with a YMODEM batch instead.
    std::vector<uint8_t> early;
    if (options.prompt()) dropWaiting(handle, &early);
    if (std::search(early.begin(), early.end(), std::begin(kZmodemRequest), std::end(kZmodemRequest)) != early.end()) {
        transferState().farStart = SERIAL_PROTOCOL_ZMODEM;
        if (!batch) {
            endTransfer();
            _lclose(file);
            return -6;
        }
    }
    Receiver receiver(handle, options);
    transferState().lastFile = {};
    transferState().lastFile.declared = BatchHeader::kSizeUnknown;
    LONG stored = 0;
    const int16_t header = batch ? receiveBatch(receiver, path)
                                 : receiveData(receiver, file, BatchHeader::kSizeUnknown, stored);
    if (!batch) _lclose(file);
    endTransfer();
    return resultOf(header);
}

int16_t xmodemReceive(HWND owner, int16_t handle, const char* path) {
    return receiveFiles(owner, handle, path, EngineOptions{});
}

}  // namespace brisk::xmodem

int16_t SERIALXMODEMRECEIVE(int16_t handle, const char* path) {
    return brisk::xmodem::runTransfer(handle, [path](HWND owner, int16_t device) {
        return brisk::xmodem::xmodemReceive(owner, device, path != nullptr ? path : "");
    });
}
