// Kermit peers for simulated lines, written from the protocol's wire description alone and
// on purpose not from the library's engine: an independent oracle to test that engine
// against. Both speak the packet format (MARK, LEN, SEQ, TYPE, data, check; LEN 0 and
// LENX1/LENX2/HCHECK for long packets), the Send-Init fields up to MAXLX2, '#' control
// prefixing, 8th-bit prefixing when agreed, block checks 1, 2 and 3, and a window of
// 1 to 31 packets. Switches make them lose or damage chosen packets.
#pragma once

#include <brisklane/sim.hpp>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brisk::test {

enum class KermitOutcome { Running, Completed, ErrorReceived, GaveUp };

struct KermitFile {
    std::string name;
    std::vector<uint8_t> data;
    std::string attributes = {};  // received: the A packet's data as it came
};

// What one side says in its Send-Init (or the ACK to it).
struct KermitParams {
    int maxl = 94;
    int longMax = 0;  // 0: no long packets
    int window = 1;   // 1: no sliding windows
    int check = 3;
    char qbin = 'Y';
    bool attributes = true;
    int timeout = 5;
};

// One packet as the peer heard it.
struct KermitHeard {
    int seq = 0;
    char type = 0;
    bool longForm = false;
    int lenField = 0;       // LEN, or LENX1 * 95 + LENX2 for a long packet
    size_t dataLength = 0;  // the data field's characters on the line
    bool sound = false;
};

// The framing both peers share.
class KermitWire {
public:
    // A packet whose LEN would pass `shortLimit` goes long.
    static std::vector<uint8_t> packet(int seq, char type, const std::vector<uint8_t>& data,
                                       int check, size_t shortLimit = 94);
    static std::vector<uint8_t> params(const KermitParams& params);
    static KermitParams parseParams(const std::vector<uint8_t>& data);
    // Prefixing: '#' for control bytes, `qbin` (0 for none) for the 8th bit.
    static std::vector<uint8_t> encode(const std::vector<uint8_t>& bytes, char qbin);
    static std::vector<uint8_t> decode(const std::vector<uint8_t>& field, char qbin);

    // Feeds a byte; a whole packet (sound or not) when one has ended.
    std::optional<KermitHeard> feed(uint8_t byte, int check, std::vector<uint8_t>& data);

private:
    std::vector<uint8_t> body_;
    bool inPacket_ = false;
};

class KermitPeerBase : public sim::Peer {
public:
    KermitOutcome outcome() const { return outcome_; }
    const std::vector<KermitHeard>& heard() const { return heard_; }
    // The agreement: check type, window, long limit, 8th-bit prefix.
    int agreedCheck() const { return check_; }
    int agreedWindow() const { return window_; }
    char agreedQbin() const { return qbin_; }

    void attached(sim::PeerLink& link) override { link_ = &link; }
    void detached() override { link_ = nullptr; }

protected:
    void say(int seq, char type, const std::vector<uint8_t>& data, int check);
    void say(const std::vector<uint8_t>& bytes);
    void agree(const KermitParams& mine, const KermitParams& theirs);

    sim::PeerLink* link_ = nullptr;
    KermitWire wire_;
    KermitOutcome outcome_ = KermitOutcome::Running;
    std::vector<KermitHeard> heard_;
    int check_ = 1;
    int window_ = 1;
    int sendLimit_ = 80;
    bool longAgreed_ = false;
    bool attributesAgreed_ = false;
    char qbin_ = 0;
};

struct KermitReceiverSwitches {
    std::set<int> nakFirst = {};      // D packets answered with NAK the first time they come
    std::set<int> ignoreFirst = {};   // D packets taken as lost the first time they come
    std::set<int> loseFirstAck = {};  // D packets whose first ACK is not sent
    bool errorOnFirstData = false;    // answer the first D packet with an E packet
};

class KermitReceiverPeer final : public KermitPeerBase {
public:
    explicit KermitReceiverPeer(KermitParams params, KermitReceiverSwitches switches = {})
        : params_(params), switches_(std::move(switches)) {}

    const std::vector<KermitFile>& files() const { return files_; }
    void byteReceived(uint8_t byte, uint64_t micros) override;

private:
    void handle(const KermitHeard& heard, const std::vector<uint8_t>& data);
    void deliver();

    KermitParams params_;
    KermitReceiverSwitches switches_;
    std::vector<KermitFile> files_;
    bool initDone_ = false;
    int expected_ = 1;
    std::vector<std::optional<std::vector<uint8_t>>> held_ =
        std::vector<std::optional<std::vector<uint8_t>>>(64);
    std::vector<char> heldType_ = std::vector<char>(64, 0);
    std::set<int> seen_;  // first arrivals spent by the switches
};

struct KermitSenderSwitches {
    std::set<int> corruptFirst = {};   // packets whose first sending carries a wrong check
    std::set<int> withholdFirst = {};  // packets whose first sending never goes
    std::string attributes = {};       // the A packet's data; empty: "1" size only
    int shortLimit = 94;  // 95: short packets up to LEN 95 (DEL), as C-Kermit sends them
};

class KermitSenderPeer final : public KermitPeerBase {
public:
    KermitSenderPeer(std::vector<KermitFile> files, KermitParams params,
                     KermitSenderSwitches switches = {})
        : files_(std::move(files)), params_(params), switches_(std::move(switches)) {}

    void attached(sim::PeerLink& link) override;
    void byteReceived(uint8_t byte, uint64_t micros) override;
    std::optional<uint64_t> nextWake() const override;
    void tick(uint64_t micros) override;
    // The text of the last E packet the far end sent.
    const std::string& errorText() const { return errorText_; }

private:
    struct Out {
        int seq;
        char type;
        std::vector<uint8_t> data;
        bool acked = false;
    };
    void build();
    void transmit(size_t index);
    void pump(uint64_t micros);

    std::vector<KermitFile> files_;
    KermitParams params_;
    KermitSenderSwitches switches_;
    bool initDone_ = false;
    std::vector<Out> out_;
    size_t base_ = 0;
    size_t next_ = 0;
    uint64_t deadline_ = 0;
    std::set<int> spent_;
    std::string errorText_;
};

}  // namespace brisk::test
