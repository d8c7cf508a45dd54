// One end of a Kermit transfer on the line: its own offer, the agreement once the
// Send-Init exchange is done, packets framed with the agreed check, padding and end of
// line, and the retry count that the progress dialog shows.
#pragma once

#include <cstdint>
#include <vector>

#include "library/kermit/packet_reader.h"
#include "library/kermit/send_init.h"
#include "library/xmodem/engine.h"

namespace brisk::kermit {

// Packet types (the Send-Init's beside the framing, in packet.h).
constexpr uint8_t kFileHeader = 'F';
constexpr uint8_t kAttributes = 'A';
constexpr uint8_t kData = 'D';
constexpr uint8_t kEndOfFile = 'Z';
constexpr uint8_t kBreak = 'B';
constexpr uint8_t kAck = 'Y';
constexpr uint8_t kNak = 'N';
constexpr uint8_t kError = 'E';

// The longest packet this side sends, and takes if the receive queue has room for a few,
// unless the options say otherwise.
constexpr int kDefaultPacketLimit = 8192;

constexpr int nextSeq(int seq) { return (seq + 1) % kSequences; }
// How far `seq` lies ahead of `from`, modulo 64.
constexpr int seqDistance(int from, int seq) { return (seq - from + kSequences) % kSequences; }

class Link {
public:
    Link(int16_t handle, const xmodem::EngineOptions& options);

    const Offer& offer() const { return offer_; }
    const Agreement& agreement() const { return agreement_; }
    // Takes the far end's offer; the packets after the exchange use the agreed check.
    void agree(const Offer& theirs);
    void useAgreedCheck() { checkType_ = agreement_.checkType; }
    int checkType() const { return checkType_; }

    std::vector<uint8_t> frame(int seq, uint8_t type, const std::vector<uint8_t>& data) const;
    void write(const std::vector<uint8_t>& frame);
    void send(int seq, uint8_t type, const std::vector<uint8_t>& data = {}) {
        write(frame(seq, type, data));
    }
    // An E packet with `text`: the transfer ends here.
    void sendError(int seq, const char* text);
    Read read(Packet& packet) { return reader_.read(checkType_, agreement_.timeoutMs, packet); }

    // The dialog's retry count: one more, or back to 0 after progress. False when the
    // count has reached the limit, the device is lost or a cancel was asked for.
    bool countRetry();
    void progressed();
    // The file's bytes so far, shown in the dialog as the 1024-byte blocks they take (as a
    // ZMODEM transfer shows its position): a packet's length follows the line, so a count of
    // packets would tell nothing of the file.
    void showBytes(uint64_t bytes);

    // A field's bytes as prefixed for the data field, and back (false: a broken prefix).
    std::vector<uint8_t> encodeText(const std::string& text) const;
    bool decodeField(const std::vector<uint8_t>& field, std::vector<uint8_t>& out) const {
        return decodeData(field, agreement_.receiving, out);
    }

    int16_t handle() const { return handle_; }
    const xmodem::EngineOptions& options() const { return options_; }

private:
    int16_t handle_;
    xmodem::EngineOptions options_;
    Offer offer_;
    int sendCap_;  // the longest packet this side sends
    Agreement agreement_;
    int checkType_ = 1;
    PacketReader reader_;
};

}  // namespace brisk::kermit
