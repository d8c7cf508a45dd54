// XMODEM peers for simulated lines: a receiver and a sender at the far end of a port,
// written from the wire protocol alone (128-byte SOH blocks and 1024-byte STX blocks, 8-bit
// checksum or CRC-16/XMODEM, YMODEM's block 0 and batches), each with switches that make it
// misbehave the way real peers and noisy lines do.
//
// Both peers act only on the bytes they receive and on their own timers; they answer at
// once, at the time the byte that asks for an answer reaches them. Blocks are counted from 1
// in file order (block 256 is the 256th block, whatever its number byte on the line); in a
// YMODEM batch the switches count the data blocks of the first file.
//
//   XmodemReceiverPeer  invites (C for CRC, NAK for checksum), takes blocks of either size
//                       in sequence, acknowledges a repeat of the last block, ends on EOT
//                       or CAN CAN. YMODEM: takes block 0 (name, size), invites the data
//                       with C, keeps each file cut to its declared size, and ends on the
//                       empty block 0.
//   XmodemSenderPeer    waits for an invitation, sends the data in blocks padded with
//                       one repeated fill byte, sends EOT again while it is answered by NAK.
//                       1K: STX blocks while 1024 bytes remain, then 128-byte blocks.
//                       YMODEM: before each file a block 0 with its name and size, after
//                       the last an empty block 0, each awaited with its invitation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <brisklane/sim.hpp>

namespace brisk::sim {

enum class XmodemOutcome {
    Running,    // still at work
    Completed,  // all data moved and the EOT acknowledged
    Cancelled,  // the other side cancelled with CAN CAN
    Aborted,    // this peer gave up or cancelled, and sent CAN CAN
};

// A file of a YMODEM batch.
struct XmodemFile {
    std::string name = {};
    std::vector<uint8_t> data = {};
    // The size block 0 declares: as received, or to send (unset: the data's).
    std::optional<size_t> size = std::nullopt;
    // What block 0 carries after the size and a space (modification time, mode, ...): as
    // received, or to send.
    std::string fields = {};
};

// One block as the receiving peer saw it on the line.
struct XmodemFrame {
    uint8_t number = 0;
    uint8_t complement = 0;
    std::vector<uint8_t> data;  // the 128 or 1024 data bytes
    uint16_t check = 0;         // as received: one byte, or the two CRC bytes high first
    bool checkMatches = false;
};

struct XmodemReceiverOptions {
    bool crc = true;                    // invite with C (CRC) or NAK (checksum)
    bool ymodem = false;                // a batch: block 0 before each file
    uint32_t inviteIntervalMs = 10000;  // between invitations until a block begins
    int maxInvitations = 10;
    uint32_t answerTimeoutMs = 10000;   // silence after an answer before a NAK
    uint32_t byteTimeoutMs = 1000;      // gap inside a block after which it is dropped
    int maxErrors = 10;                 // NAKs in a row before the peer gives up

    // Misbehaviour.
    uint32_t nakBlock = 0;     // answer this block with NAK ...
    int nakTimes = 0;          // ... the first n times it arrives intact
    uint32_t dropAckOf = 0;    // take this block, answer nothing (once)
    uint32_t garbleAckOf = 0;  // take this block, answer with garbleByte (once)
    uint8_t garbleByte = 0x55;
    uint32_t cancelAt = 0;     // answer this block with CAN CAN
    // Fall silent once this many blocks were acknowledged (0: from the start): the peer
    // goes on reading the line, but nothing it says reaches it any more.
    std::optional<uint32_t> silentAfter = std::nullopt;
    int nakEots = 0;           // answer the first n EOTs with NAK ...
    uint8_t eotRefusal = 0x15; // ... or with this byte instead
    int silentEots = 0;        // leave the first n EOTs unanswered
    uint32_t ackTwiceOf = 0;   // take this block and answer it with two ACKs (once)
    std::vector<uint8_t> banner = {};  // said when the line comes up, before inviting
};

class BRISK_API XmodemReceiverPeer : public Peer {
public:
    explicit XmodemReceiverPeer(XmodemReceiverOptions options = {});

    XmodemOutcome outcome() const { return outcome_; }
    // The data of the blocks taken, in order, fill bytes included (YMODEM: block 0 left out).
    const std::vector<uint8_t>& received() const { return received_; }
    // YMODEM: the files of the batch, each cut to its declared size.
    const std::vector<XmodemFile>& files() const { return files_; }
    // Every complete block that arrived, repeats and damaged ones included.
    const std::vector<XmodemFrame>& frames() const { return frames_; }
    // Every byte the peer said (silenced ones too) and every byte it heard, in order.
    const std::vector<uint8_t>& sent() const { return sent_; }
    const std::vector<uint8_t>& heard() const { return heard_; }

    void attached(PeerLink& link) override;
    void detached() override;
    void byteReceived(uint8_t byte, uint64_t micros) override;
    std::optional<uint64_t> nextWake() const override;
    void tick(uint64_t micros) override;

private:
    enum class Phase { Inviting, AwaitingBlock, InBlock, Done };

    void say(uint8_t byte);
    void cancel();
    void finish(XmodemOutcome outcome);
    void blockComplete(uint64_t micros);
    void reject(uint64_t micros);
    void awaitNext(uint64_t micros);
    void takeHeader(const XmodemFrame& frame, uint64_t micros);
    void keep(const std::vector<uint8_t>& data);
    size_t frameLength() const;

    XmodemReceiverOptions options_;
    PeerLink* link_ = nullptr;
    Phase phase_ = Phase::Inviting;
    XmodemOutcome outcome_ = XmodemOutcome::Running;
    uint64_t deadline_ = 0;  // next invitation, answer time-out or byte time-out
    int invitations_ = 0;
    int errors_ = 0;
    int cansInRow_ = 0;
    uint32_t accepted_ = 0;  // blocks taken so far
    int naksOfBlock_ = 0;    // NAKs given by the nakBlock switch so far
    bool dropUsed_ = false;
    bool garbleUsed_ = false;
    bool ackTwiceUsed_ = false;
    int eotsSeen_ = 0;
    bool silent_ = false;
    bool awaitingHeader_ = false;  // YMODEM: the next block is a block 0
    std::vector<uint8_t> frame_;
    std::vector<uint8_t> received_;
    std::vector<XmodemFile> files_;
    std::vector<XmodemFrame> frames_;
    std::vector<uint8_t> sent_;
    std::vector<uint8_t> heard_;
};

struct XmodemSenderOptions {
    bool acceptCrc = true;           // take C as an invitation; false: wait for NAK
    size_t blockSize = 128;          // 1024: STX blocks while 1024 bytes remain
    uint32_t ignoreInvitations = 0;  // let this many invitations pass unanswered
    uint8_t fillByte = 0x1A;         // completes the last block
    uint32_t answerTimeoutMs = 10000;
    int maxRetries = 10;             // sends of one block (or of EOT) before giving up

    // Misbehaviour.
    uint32_t corruptBlock = 0;   // the first sending of this block has a damaged data byte
    uint32_t repeatBlock = 0;    // send this block once more after it was acknowledged
    uint32_t cancelAt = 0;       // CAN CAN in place of this block
    uint32_t wrongNumberAt = 0;  // this block goes out numbered one too high
    // Fall silent once this many blocks were acknowledged (0: from the start): the peer
    // goes on reading the line, but nothing it sends reaches it any more.
    std::optional<uint32_t> silentAfter = std::nullopt;
    bool startAtZero = false;    // number the blocks from 0 instead of 1
    uint32_t repeatTimes = 1;    // how often repeatBlock goes again, each acknowledged
    uint32_t canBefore = 0;      // a lone CAN right before the first sending of this block
    std::vector<uint8_t> banner = {};  // said when the line comes up, before any invitation
};

class BRISK_API XmodemSenderPeer : public Peer {
public:
    explicit XmodemSenderPeer(std::vector<uint8_t> data, XmodemSenderOptions options = {});
    // A YMODEM batch of these files, sent under their names.
    XmodemSenderPeer(std::vector<XmodemFile> batch, XmodemSenderOptions options);

    XmodemOutcome outcome() const { return outcome_; }
    bool crcMode() const { return crc_; }
    // Bytes of block data sent, the fill of the last block included: the file a receiver
    // that keeps whole blocks ends up with.
    std::vector<uint8_t> paddedData() const;
    const std::vector<uint8_t>& sent() const { return sent_; }
    const std::vector<uint8_t>& heard() const { return heard_; }

    void attached(PeerLink& link) override;
    void detached() override;
    void byteReceived(uint8_t byte, uint64_t micros) override;
    std::optional<uint64_t> nextWake() const override;
    void tick(uint64_t micros) override;

private:
    enum class Phase {
        AwaitingInvitation,  // YMODEM: also the one that asks for a block 0
        AwaitingHeaderAnswer,
        AwaitingDataInvitation,
        AwaitingAnswer,
        AwaitingEotAnswer,
        Done
    };

    uint32_t blockCount() const;
    size_t blockOffset(uint32_t index) const;
    size_t blockLength(uint32_t index) const;
    void sendHeader();
    void startFile();
    void fileDone();
    bool switchesApply() const;
    void sendCurrent();
    void sendBlock(uint32_t index);
    void sendEot();
    void retry();
    void advance();
    void say(const uint8_t* bytes, size_t count);
    void cancel();
    void finish(XmodemOutcome outcome);

    std::vector<uint8_t> data_;  // the file in hand
    std::vector<XmodemFile> batch_;
    bool ymodem_ = false;
    size_t fileIndex_ = 0;  // YMODEM: the file in hand; batch_.size() for the closing block
    XmodemSenderOptions options_;
    PeerLink* link_ = nullptr;
    Phase phase_ = Phase::AwaitingInvitation;
    XmodemOutcome outcome_ = XmodemOutcome::Running;
    bool crc_ = false;
    uint64_t deadline_ = 0;   // answer time-out while a block or EOT is out
    uint32_t current_ = 1;    // block in hand, counted from 1
    uint32_t acked_ = 0;
    int tries_ = 0;           // sendings of the block (or EOT) in hand
    int cansInRow_ = 0;
    uint32_t invitationsSeen_ = 0;
    bool corruptUsed_ = false;
    uint32_t repeatsDone_ = 0;
    bool canUsed_ = false;
    bool silent_ = false;
    std::vector<uint8_t> sent_;
    std::vector<uint8_t> heard_;
};

}  // namespace brisk::sim
