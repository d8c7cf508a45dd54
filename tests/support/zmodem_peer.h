// A simulated ZMODEM peer for the scenario tests, written from the protocol's description
// of the wire on purpose and sharing no code with the library's engine: it is the
// independent oracle the engine is checked against. It frames with the tests' own wire
// (support/zmodem_wire.h) and has its own frame parser, and plays either end of a session, with
// faults on request: a damaged subpacket, a lost ZACK, a small receive buffer, files
// skipped or held in part, a cancel.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <brisklane/sim.hpp>

#include "support/zmodem_wire.h"

namespace brisk::test {

struct ZmodemFile {
    std::string name;
    std::vector<uint8_t> data;
    int64_t modified = 0;  // seconds since 1970, 0: not sent
    // What the receiver was told: -1 when the field was missing.
    int64_t declaredSize = -1;
};

struct ZmodemHeaderSeen {
    uint8_t type;
    uint32_t position;  // the four bytes as a position (ZP0 low)
    uint8_t flags0;     // ZF0 (the fourth byte)
    char format;        // 'A' binary CRC-16, 'B' hex, 'C' binary CRC-32
};

struct ZmodemPeerOptions {
    // Receiver: what ZRINIT offers.
    bool crc32 = true;
    uint16_t bufferSize = 0;   // 0: streams without stops
    bool askEscapeAll = false;  // ESCCTL
    std::set<std::string> skip = {};  // names answered with ZSKIP
    // Receiver: names held in part already (answered with ZRPOS at that length).
    std::vector<ZmodemFile> held = {};
    // Receiver: the first subpacket that covers this offset is taken as damaged (ZRPOS).
    std::optional<uint32_t> damageAt = {};
    // Receiver: every subpacket with more data bytes than this is taken as damaged (a
    // line whose noise spoils nearly every long subpacket).
    std::optional<size_t> damageLongerThan = {};
    // Receiver: the first ZACK it owes is lost.
    bool loseFirstAck = false;
    // Sender: a subpacket's length and a ZCRCW stop every this many bytes (0: none).
    size_t subpacketLength = 1024;
    size_t stopEvery = 0;
    // Sender: the subpacket covering this offset goes out with a wrong check, once.
    std::optional<uint32_t> sendDamagedAt = {};
    // Sender: asks for ZCRESUM in its ZFILE headers.
    bool askResume = false;
    // Sender: escape every control byte; Receiver/Sender: cancel (CAN x8) once this many
    // data bytes were taken or sent.
    bool escapeAll = false;
    std::optional<uint32_t> cancelAfter = {};
    // Either end: the program starts this late, as sz or rz run at a shell after brisk
    // started: what it heard before waits for it (as in a terminal's input) and is read
    // when it starts; a receiver then sends a ZRINIT unasked, and one more for the ZRQINIT
    // it finds waiting.
    std::optional<uint32_t> startsAfterMs = {};
    // Receiver: its answer to an offer goes out this long after the offer (a receiver
    // that opens its files slowly). A receiver answers every offer it reads, an offer of
    // the file in hand again with the position it holds.
    uint32_t answerOfferAfterMs = 0;
};

enum class ZmodemPeerEnd { Running, Completed, Cancelled, CancelledByEngine };

class ZmodemPeer : public sim::Peer {
public:
    // A receiver.
    explicit ZmodemPeer(ZmodemPeerOptions options);
    // A sender of `files`.
    ZmodemPeer(std::vector<ZmodemFile> files, ZmodemPeerOptions options);

    ZmodemPeerEnd end() const { return end_; }
    // Receiver: the files as they arrived (data, name, time); skipped ones left out.
    const std::vector<ZmodemFile>& files() const { return received_; }
    const std::vector<ZmodemHeaderSeen>& headers() const { return headers_; }
    // Every byte the engine sent, as it came over the line.
    const std::vector<uint8_t>& heard() const { return heard_; }
    // Receiver: the most data bytes taken between two ZACKs it sent (or from a ZDATA on).
    size_t mostUnacknowledged() const { return mostUnacknowledged_; }
    int repositions() const { return repositions_; }  // ZRPOS sent for damage
    int badChecks() const { return badChecks_; }      // subpackets or headers that failed
    bool overAndOut() const { return overAndOut_; }   // "OO" came after ZFIN

    void attached(sim::PeerLink& link) override;
    void detached() override { link_ = nullptr; }
    void byteReceived(uint8_t byte, uint64_t micros) override;
    std::optional<uint64_t> nextWake() const override;
    void tick(uint64_t micros) override;

private:
    void start();
    void handle(uint8_t byte);
    enum class In { Idle, Pad, PadZdle, Hex, Binary, Data, Check };

    // The wire.
    bool escapesAll() const;
    void hexHeader(uint8_t type, uint32_t value);
    std::vector<uint8_t> binaryHeader(uint8_t type, uint32_t value) const;
    std::vector<uint8_t> subpacket(const std::vector<uint8_t>& data, uint8_t end, bool damaged) const;
    void transmit(const std::vector<uint8_t>& bytes);
    void cancel();

    // The parser.
    void parse(uint8_t byte);
    void headerDone(const std::vector<uint8_t>& body, char format);
    void subpacketDone(bool checkOk);

    // The receiving end.
    void onHeaderAsReceiver(uint8_t type, uint32_t value, uint8_t f0);
    void onSubpacketAsReceiver(bool ok);
    void readyForFile();
    void answerOffer(uint8_t type, uint32_t value);
    void reposition();
    // The sending end.
    void onHeaderAsSender(uint8_t type, uint32_t value);
    void offerNext();
    void streamFrom(uint32_t position);

    ZmodemPeerOptions options_;
    bool sender_;
    sim::PeerLink* link_ = nullptr;
    ZmodemPeerEnd end_ = ZmodemPeerEnd::Running;
    std::optional<uint64_t> startAt_;  // not started yet: starts then
    std::vector<uint8_t> waiting_;     // heard before the start
    struct Later {
        uint64_t due;
        std::vector<uint8_t> bytes;
    };
    std::vector<Later> later_;  // answers held back, in order

    // Parser state.
    In in_ = In::Idle;
    bool escaped_ = false;
    int cans_ = 0;
    char format_ = 0;
    std::vector<uint8_t> body_;
    std::vector<uint8_t> data_;
    uint8_t dataEnd_ = 0;
    size_t checkLength_ = 0;
    bool dataCrc32_ = false;
    uint8_t lastType_ = 0;
    uint8_t lastFlags0_ = 0;
    std::vector<uint8_t> heard_;
    std::vector<ZmodemHeaderSeen> headers_;
    int badChecks_ = 0;

    // Receiver state.
    bool escapeAll_ = false;
    std::vector<ZmodemFile> received_;
    bool inFile_ = false;
    bool dataWanted_ = false;  // a ZDATA at the current position is awaited
    uint32_t position_ = 0;
    size_t sinceAck_ = 0;
    size_t mostUnacknowledged_ = 0;
    int repositions_ = 0;
    bool ackLost_ = false;
    bool damaged_ = false;
    bool finSent_ = false;
    int os_ = 0;
    bool overAndOut_ = false;

    // Sender state.
    std::vector<ZmodemFile> files_;
    size_t nextFile_ = 0;
    bool receiverCrc32_ = false;
    bool receiverEscapes_ = false;
    uint32_t streamed_ = 0;  // where the stream stopped for a ZACK or ended
    bool sentDamage_ = false;
    bool finished_ = false;
    bool started_ = false;
    bool sinitPending_ = false;
    bool awaitingEnd_ = false;  // the current file's ZEOF is out
    bool streaming_ = false;    // the current file's data has started
};

}  // namespace brisk::test
