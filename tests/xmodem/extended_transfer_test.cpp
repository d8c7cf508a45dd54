// The extended transfer against the simulated peers: XMODEM with prompt answers,
// XMODEM-1K and YMODEM, every size edge in both directions and both checks, the peers'
// misbehaviour, cancelling, and the options refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "xmodem_fixture.h"

namespace brisk::test {
namespace {

using sim::XmodemFile;
using sim::XmodemOutcome;
using sim::XmodemReceiverOptions;
using sim::XmodemReceiverPeer;
using sim::XmodemSenderOptions;
using sim::XmodemSenderPeer;

constexpr uint8_t kCan = 0x18;

// A boot loader's console: 1 KB of its text on the line before the transfer's first byte.
std::vector<uint8_t> consoleBanner() {
    const std::string line = "## Ready for binary (ymodem) download to 0x41000000 at 115200 bps...\r\n";
    std::string text;
    while (text.size() < 1024) text += line;
    return {text.begin(), text.begin() + 1024};
}
const std::vector<uint8_t> kBanner = consoleBanner();

struct Way {
    const char* name;
    int16_t protocol;
    bool crc;
};

void PrintTo(const Way& w, std::ostream* out) { *out << w.name; }

const Way kWays[] = {
    {"Xmodem_Crc", SERIAL_PROTOCOL_XMODEM, true},
    {"Xmodem_Checksum", SERIAL_PROTOCOL_XMODEM, false},
    {"Xmodem1k_Crc", SERIAL_PROTOCOL_XMODEM_1K, true},
    {"Xmodem1k_Checksum", SERIAL_PROTOCOL_XMODEM_1K, false},
    {"Ymodem", SERIAL_PROTOCOL_YMODEM, true},
};

class ExtendedSizes : public XmodemTest,
                      public ::testing::WithParamInterface<std::tuple<Way, size_t>> {
protected:
    const Way& way() const { return std::get<0>(GetParam()); }
    size_t size() const { return std::get<1>(GetParam()); }
    bool ymodem() const { return way().protocol == SERIAL_PROTOCOL_YMODEM; }
    size_t blockSize() const { return way().protocol == SERIAL_PROTOCOL_XMODEM ? 128 : 1024; }
    SerialTransferOptions options() const {
        return transferOptions(way().protocol, way().crc ? SERIAL_CHECK_CRC : SERIAL_CHECK_CHECKSUM);
    }
};

TEST_P(ExtendedSizes, SendArrivesWhole) {
    const std::vector<uint8_t> data = sampleData(size(), 21);
    writeFile(path("image.bin"), data);
    auto peer = std::make_shared<XmodemReceiverPeer>(
        XmodemReceiverOptions{.crc = way().crc, .ymodem = ymodem()});
    const int16_t handle = startWith(peer, false, kFastLine);
    sim::setLineRecording(false);
    ASSERT_EQ(send(handle, {path("image.bin")}, options()), 1);
    EXPECT_EQ(peer->outcome(), XmodemOutcome::Completed);
    if (ymodem()) {
        ASSERT_EQ(peer->files().size(), 1u);
        EXPECT_EQ(peer->files()[0].name, "image.bin");
        EXPECT_EQ(peer->files()[0].size, size());
        EXPECT_EQ(peer->files()[0].data, data);
    } else {
        EXPECT_EQ(peer->received(), inLibraryBlocks(data, blockSize()));
    }
    // 1024-byte blocks while more than 896 bytes remain, 128-byte blocks for the tail.
    for (const sim::XmodemFrame& frame : peer->frames()) {
        EXPECT_TRUE(frame.data.size() == 128 || frame.data.size() == blockSize());
    }
}

TEST_P(ExtendedSizes, ReceiveKeepsWhatWasSent) {
    const std::vector<uint8_t> data = sampleData(size(), 22);
    XmodemSenderOptions sender{.acceptCrc = way().crc, .blockSize = blockSize()};
    auto peer = ymodem() ? std::make_shared<XmodemSenderPeer>(std::vector<XmodemFile>{{"image.bin", data}}, sender)
                         : std::make_shared<XmodemSenderPeer>(data, sender);
    const int16_t handle = startWith(peer, false, kFastLine);
    sim::setLineRecording(false);
    const std::string target = ymodem() ? folder() : path("in.bin");
    ASSERT_EQ(take(handle, target, options()), 1);
    EXPECT_EQ(peer->outcome(), XmodemOutcome::Completed);
    // YMODEM: exactly the declared size; XMODEM: whole blocks with the sender's fill.
    EXPECT_EQ(readFile(ymodem() ? path("image.bin") : target), ymodem() ? data : peer->paddedData());
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ExtendedSizes,
    ::testing::Combine(::testing::ValuesIn(kWays),
                       ::testing::Values(0, 1, 127, 128, 129, 1023, 1024, 1025, 100 * 1024)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
    });

// Prompt answers: the next block follows an ACK in the time the line takes, not after a
// poll period. The paced wait of the exported calls leaves up to 50 ms.
TEST_F(XmodemTest, PromptWaitAnswersTheMomentTheByteArrives) {
    for (const int16_t wait : {SERIAL_WAIT_PROMPT, SERIAL_WAIT_PACED}) {
        SCOPED_TRACE(wait);
        writeFile(path("out.bin"), sampleData(4096, 2));
        auto peer = std::make_shared<XmodemReceiverPeer>();
        const int16_t handle = startWith(peer, false, kFastLine);
        sim::clearLineRecord(1);
        ASSERT_EQ(send(handle, {path("out.bin")}, transferOptions(SERIAL_PROTOCOL_XMODEM_1K, SERIAL_CHECK_CRC, wait)), 1);
        uint64_t answeredAt = 0;
        uint64_t longest = 0;
        for (const sim::LineByte& b : sim::lineRecord(1)) {
            if (b.direction == sim::Direction::Received) answeredAt = b.micros;
            if (b.direction == sim::Direction::Sent && answeredAt != 0) {
                longest = std::max(longest, b.micros - answeredAt);
                answeredAt = 0;
            }
        }
        if (wait == SERIAL_WAIT_PROMPT) {
            EXPECT_LT(longest, 1000u);
        } else {
            EXPECT_GT(longest, 20'000u);
        }
        SERIALSHUTDOWN();
    }
}

// A caller that reads the line itself (a terminal) has taken the receiver's only invitation
// for a long while: the flag it gives starts the send at once in the mode the invitation
// chose; without it, or with bytes newer than the invitation waiting, the send waits for the
// receiver to invite again.
struct ReadInvitation {
    const char* name;
    bool crc;                      // the receiver invites with C, else NAK
    uint16_t flags;
    std::vector<uint8_t> after;    // what the receiver said after its invitation
    bool atOnce;
};

void PrintTo(const ReadInvitation& c, std::ostream* out) { *out << c.name; }

// The receiver, and a voice on its side of the line that can add bytes of its own.
class WithAVoice final : public sim::Peer {
public:
    explicit WithAVoice(std::shared_ptr<sim::Peer> receiver) : receiver_(std::move(receiver)) {}
    void say(const std::vector<uint8_t>& bytes) { link_->send(bytes.data(), bytes.size()); }

    void attached(sim::PeerLink& link) override {
        link_ = &link;
        receiver_->attached(link);
    }
    void detached() override { receiver_->detached(); }
    void byteReceived(uint8_t byte, uint64_t micros) override { receiver_->byteReceived(byte, micros); }
    std::optional<uint64_t> nextWake() const override { return receiver_->nextWake(); }
    void tick(uint64_t micros) override { receiver_->tick(micros); }

private:
    std::shared_ptr<sim::Peer> receiver_;
    sim::PeerLink* link_ = nullptr;
};

class InvitationReadBefore : public XmodemTest, public ::testing::WithParamInterface<ReadInvitation> {};

TEST_P(InvitationReadBefore, StartsTheSendAtOnceWhenNothingNewerWaits) {
    const ReadInvitation& c = GetParam();
    writeFile(path("out.bin"), sampleData(1000, 4));
    auto peer = std::make_shared<XmodemReceiverPeer>(
        XmodemReceiverOptions{.crc = c.crc, .inviteIntervalMs = 30000});
    auto line = std::make_shared<WithAVoice>(peer);
    const int16_t handle = startWith(line, false, kFastLine);
    advanceVirtualTime(100);
    char read[16];
    ASSERT_EQ(ReadComm(handle, read, sizeof read), 1);
    ASSERT_EQ(read[0], c.crc ? 'C' : 0x15);
    if (!c.after.empty()) {
        line->say(c.after);
        advanceVirtualTime(100);
    }
    SerialTransferOptions options = transferOptions(SERIAL_PROTOCOL_XMODEM);
    options.flags = c.flags;
    const DWORD started = GetTickCount();
    ASSERT_EQ(send(handle, {path("out.bin")}, options), 1);
    EXPECT_EQ(GetTickCount() - started < 5000, c.atOnce) << GetTickCount() - started;
    EXPECT_EQ(peer->received(), inLibraryBlocks(sampleData(1000, 4)));
    EXPECT_EQ(peer->frames().front().checkMatches, true);
    EXPECT_EQ(outsideBlocks(sim::sentBytes(1), c.crc).size(), 1u) << "the EOT alone";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InvitationReadBefore,
    ::testing::Values(
        ReadInvitation{"Crc", true, SERIAL_TRANSFER_INVITED_CRC, {}, true},
        ReadInvitation{"Checksum", false, SERIAL_TRANSFER_INVITED_CHECKSUM, {}, true},
        ReadInvitation{"NotTold", true, 0, {}, false},
        ReadInvitation{"NewerBytesWaiting", true, SERIAL_TRANSFER_INVITED_CRC, {'o', 'k'}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct Misbehaviour {
    const char* name;
    bool transmit;
    XmodemReceiverOptions receiver;  // the peer when the library sends
    XmodemSenderOptions sender;      // the peer when it receives
    int16_t result;
    XmodemOutcome outcome;
};

void PrintTo(const Misbehaviour& c, std::ostream* out) { *out << c.name; }

class ExtendedMisbehaviour : public XmodemTest, public ::testing::WithParamInterface<std::tuple<Misbehaviour, int16_t>> {};

TEST_P(ExtendedMisbehaviour, ResultAndFile) {
    const auto& [c, protocol] = GetParam();
    const bool ymodem = protocol == SERIAL_PROTOCOL_YMODEM;
    const std::vector<uint8_t> data = sampleData(5000, 9);
    std::shared_ptr<XmodemReceiverPeer> receiver;
    std::shared_ptr<XmodemSenderPeer> sender;
    int16_t result = 0;
    XmodemReceiverOptions receiverOptions = c.receiver;
    receiverOptions.ymodem = ymodem;
    XmodemSenderOptions senderOptions = c.sender;
    senderOptions.blockSize = 1024;
    const SerialTransferOptions options = transferOptions(protocol);
    if (c.transmit) {
        writeFile(path("out.bin"), data);
        receiver = std::make_shared<XmodemReceiverPeer>(receiverOptions);
        result = send(startWith(receiver, false, kFastLine), {path("out.bin")}, options);
        EXPECT_EQ(receiver->outcome(), c.outcome);
        const std::vector<uint8_t> got = ymodem && !receiver->files().empty() ? receiver->files()[0].data : receiver->received();
        const std::vector<uint8_t> whole = ymodem ? data : inLibraryBlocks(data, 1024);
        if (result == 1) {
            EXPECT_EQ(got, whole);
        } else {
            EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin()));
        }
    } else {
        sender = ymodem ? std::make_shared<XmodemSenderPeer>(std::vector<XmodemFile>{{"in.bin", data}}, senderOptions)
                        : std::make_shared<XmodemSenderPeer>(data, senderOptions);
        result = take(startWith(sender, false, kFastLine), ymodem ? folder() : path("in.bin"), options);
        EXPECT_EQ(sender->outcome(), c.outcome);
        const std::vector<uint8_t> got = readFile(path("in.bin"));
        const std::vector<uint8_t> whole = ymodem ? data : sender->paddedData();
        if (result == 1) {
            EXPECT_EQ(got, whole);
        } else {
            EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin()));
        }
    }
    EXPECT_EQ(result, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, ExtendedMisbehaviour,
    ::testing::Combine(
        ::testing::Values(
            Misbehaviour{"PeerRejectsABlockTwice", true, {.nakBlock = 2, .nakTimes = 2}, {}, 1, XmodemOutcome::Completed},
            Misbehaviour{"PeerAnswerLost", true, {.dropAckOf = 2}, {}, 1, XmodemOutcome::Completed},
            Misbehaviour{"PeerAnswerGarbled", true, {.garbleAckOf = 3}, {}, 1, XmodemOutcome::Completed},
            Misbehaviour{"PeerRefusesTheFirstEot", true, {.nakEots = 1}, {}, 1, XmodemOutcome::Completed},
            Misbehaviour{"PeerCancels", true, {.cancelAt = 3}, {}, -5, XmodemOutcome::Aborted},
            Misbehaviour{"PeerFallsSilent", true, {.silentAfter = 2}, {}, -6, XmodemOutcome::Running},
            Misbehaviour{"DamagedBlock", false, {}, {.corruptBlock = 2}, 1, XmodemOutcome::Completed},
            Misbehaviour{"RepeatedBlock", false, {}, {.repeatBlock = 2}, 1, XmodemOutcome::Completed},
            Misbehaviour{"BlockOutOfSequence", false, {}, {.wrongNumberAt = 3}, 0, XmodemOutcome::Cancelled},
            Misbehaviour{"SenderCancels", false, {}, {.cancelAt = 3}, -5, XmodemOutcome::Aborted},
            Misbehaviour{"SenderFallsSilent", false, {}, {.silentAfter = 2}, -6, XmodemOutcome::Aborted},
            Misbehaviour{"LateStart", false, {}, {.ignoreInvitations = 3}, 1, XmodemOutcome::Completed},
            // The prompt engines at a console, and peers that would fool a trusting engine.
            Misbehaviour{"BannerBeforeTheInvitation", true, {.banner = kBanner}, {}, 1, XmodemOutcome::Completed},
            Misbehaviour{"BannerBeforeTheFirstBlock", false, {}, {.banner = kBanner}, 1, XmodemOutcome::Completed},
            Misbehaviour{"PeerAnswersWithALoneCan", true, {.garbleAckOf = 3, .garbleByte = kCan}, {}, 1, XmodemOutcome::Completed},
            Misbehaviour{"LoneCanBeforeABlock", false, {}, {.canBefore = 3}, 1, XmodemOutcome::Completed},
            Misbehaviour{"StaleAckBeforeARefusedBlock", true, {.nakBlock = 3, .nakTimes = 1, .ackTwiceOf = 2}, {}, 1, XmodemOutcome::Completed},
            Misbehaviour{"SenderRepeatsABlockForEver", false, {}, {.repeatBlock = 2, .repeatTimes = 1000}, -6, XmodemOutcome::Cancelled},
            Misbehaviour{"PeerNeverAcknowledgesTheEnd", true, {.answerTimeoutMs = 1'000'000, .silentEots = 100}, {}, -9, XmodemOutcome::Running}),
        ::testing::Values(SERIAL_PROTOCOL_XMODEM_1K, SERIAL_PROTOCOL_YMODEM)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == SERIAL_PROTOCOL_YMODEM ? "_Ymodem" : "_Xmodem1k");
    });

// The prompt receive writes the file a buffer (32 KB) at a time: a repeat of the block
// written last just before a write still goes over it, and a write the file refuses
// cancels with -3 and keeps what was written before.
TEST_F(XmodemTest, PromptReceiveWritesInBuffersAndStillKeepsTheRules) {
    const std::vector<uint8_t> data = sampleData(40 * 1024, 23);
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        auto peer = std::make_shared<XmodemSenderPeer>(data, XmodemSenderOptions{.blockSize = 1024, .repeatBlock = 32});
        const int16_t handle = startWith(peer, false, kFastLine);
        sim::setLineRecording(false);
        if (failing) injectFaultAfter(Fault::FileWrite, 1);
        const int16_t result = take(handle, path("in.bin"), transferOptions(SERIAL_PROTOCOL_XMODEM_1K));
        if (failing) {
            EXPECT_EQ(result, -3);
            EXPECT_EQ(peer->outcome(), XmodemOutcome::Cancelled);
            // The first 32 KB went in one write; the second write, at EOT, was refused.
            const std::vector<uint8_t> got = readFile(path("in.bin"));
            EXPECT_EQ(got, std::vector<uint8_t>(data.begin(), data.begin() + 32 * 1024));
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(readFile(path("in.bin")), peer->paddedData());
        }
        SERIALSHUTDOWN();
    }
}

// The prompt send reads the file in pieces of 16 KB: a block refused on either side of a
// piece's end goes again with its own data, and a read the file refuses (the second piece's)
// cancels with -3 after the blocks of the first piece.
TEST_F(XmodemTest, PromptSendReadsInPiecesAndStillKeepsTheRules) {
    const std::vector<uint8_t> data = sampleData(40 * 1024, 25);
    for (const uint32_t refused : {16u, 17u, 0u}) {
        SCOPED_TRACE(refused);
        const bool failing = refused == 0;
        writeFile(path("out.bin"), data);
        auto peer = std::make_shared<XmodemReceiverPeer>(XmodemReceiverOptions{.nakBlock = refused, .nakTimes = 1});
        const int16_t handle = startWith(peer, false, kFastLine);
        sim::setLineRecording(false);
        if (failing) injectFaultAfter(Fault::FileRead, 1);
        const int16_t result = send(handle, {path("out.bin")}, transferOptions(SERIAL_PROTOCOL_XMODEM_1K));
        if (failing) {
            EXPECT_EQ(result, -3);
            EXPECT_EQ(peer->received(), std::vector<uint8_t>(data.begin(), data.begin() + 16 * 1024));
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(peer->received(), inLibraryBlocks(data, 1024));
        }
        SERIALSHUTDOWN();
    }
}

// A sender of XMODEM-1K asked for XMODEM: the prompt receive takes its STX blocks, the paced
// one (the exported calls' steps) refuses them.
TEST_F(XmodemTest, PromptXmodemReceiveTakesLongBlocks) {
    const std::vector<uint8_t> data = sampleData(5000, 24);
    for (const int16_t wait : {SERIAL_WAIT_PROMPT, SERIAL_WAIT_PACED}) {
        SCOPED_TRACE(wait);
        auto peer = std::make_shared<XmodemSenderPeer>(data, XmodemSenderOptions{.blockSize = 1024});
        const int16_t handle = startWith(peer, false, kFastLine);
        const int16_t result = take(handle, path("in.bin"), transferOptions(SERIAL_PROTOCOL_XMODEM, SERIAL_CHECK_RECEIVER_CHOICE, wait));
        if (wait == SERIAL_WAIT_PROMPT) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(readFile(path("in.bin")), peer->paddedData());
        } else {
            EXPECT_NE(result, 1);
        }
        SERIALSHUTDOWN();
    }
}

// Cancel as for the exported calls: CAN CAN to the peer, -4, during the blocks.
TEST_F(XmodemTest, CancelStopsAnExtendedTransferEitherWay) {
    for (const bool transmit : {true, false}) {
        SCOPED_TRACE(transmit);
        const std::vector<uint8_t> data = sampleData(50000, 4);
        std::shared_ptr<sim::Peer> peer;
        if (transmit) {
            writeFile(path("out.bin"), data);
            peer = std::make_shared<XmodemReceiverPeer>();
        } else {
            peer = std::make_shared<XmodemSenderPeer>(data, XmodemSenderOptions{.blockSize = 1024});
        }
        const int16_t handle = startWith(peer);  // 9600 bit/s: about 50 s
        TimedActions actions;
        actions.then(5000, [] { SERIALCANCELTRANSFER(); });
        const SerialTransferOptions options = transferOptions(SERIAL_PROTOCOL_XMODEM_1K);
        EXPECT_EQ(transmit ? send(handle, {path("out.bin")}, options) : take(handle, path("in.bin"), options), -4);
        const std::vector<uint8_t> said = transmit ? std::static_pointer_cast<XmodemReceiverPeer>(peer)->heard()
                                                   : std::static_pointer_cast<XmodemSenderPeer>(peer)->heard();
        ASSERT_GE(said.size(), 2u);
        EXPECT_EQ(said[said.size() - 1], kCan);
        EXPECT_EQ(said[said.size() - 2], kCan);
        SERIALSHUTDOWN();
    }
}

TEST_F(XmodemTest, DialogNamesTheProtocolAndTheFileInHand) {
    std::vector<std::string> seen;
    TimedActions actions;
    for (int i = 0; i < 40; ++i) {
        actions.then(250, [&seen] {
            if (const HWND dialog = findDialog("XMODEM")) {
                char file[256] = {};
                GetDlgItemText(dialog, 101, file, sizeof file);
                const std::string view = windowInfo(dialog)->text + " " + file;
                if (seen.empty() || seen.back() != view) seen.push_back(view);
            }
        });
    }
    auto peer = std::make_shared<XmodemSenderPeer>(
        std::vector<XmodemFile>{{"one.bin", sampleData(3000, 1)}, {"two.bin", sampleData(3000, 2)}},
        XmodemSenderOptions{.blockSize = 1024});
    ASSERT_EQ(take(startWith(peer), folder(), transferOptions(SERIAL_PROTOCOL_YMODEM)), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"YMODEM Receive " + path("one.bin"),
                                              "YMODEM Receive " + path("two.bin")}));
}

struct Refused {
    const char* name;
    SerialTransferOptions options;
};

void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }

class RefusedOptions : public XmodemTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedOptions, GiveMinusSevenAndTouchNothing) {
    const Refused& c = GetParam();
    const int16_t handle = startWith(std::make_shared<sim::RecorderPeer>());
    writeFile(path("out.bin"), sampleData(10));
    const std::string out = path("out.bin");
    const char* paths[] = {out.c_str()};
    EXPECT_EQ(SERIALTRANSFERSEND(handle, paths, 1, &c.options), -7);
    EXPECT_EQ(SERIALTRANSFERRECEIVE(handle, path("in.bin").c_str(), &c.options), -7);
    EXPECT_TRUE(sim::sentBytes(1).empty());
    EXPECT_FALSE(fileExists(path("in.bin")));
}

SerialTransferOptions with(SerialTransferOptions o, int16_t SerialTransferOptions::*field, int16_t value) {
    o.*field = value;
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOptions,
    ::testing::Values(
        Refused{"UnknownProtocol", with(transferOptions(0), &SerialTransferOptions::protocol, 99)},
        Refused{"UnknownCheck", with(transferOptions(0), &SerialTransferOptions::check, 7)},
        Refused{"OddBlockSize", with(transferOptions(0), &SerialTransferOptions::blockSize, 512)},
        Refused{"UnknownWait", with(transferOptions(0), &SerialTransferOptions::answerWait, 2)},
        Refused{"YmodemWithTheChecksum", transferOptions(SERIAL_PROTOCOL_YMODEM, SERIAL_CHECK_CHECKSUM)},
        Refused{"BothInvitations", [] {
                    SerialTransferOptions o = transferOptions(0);
                    o.flags = SERIAL_TRANSFER_INVITED_CRC | SERIAL_TRANSFER_INVITED_CHECKSUM;
                    return o;
                }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XmodemTest, XmodemSendsExactlyOneFile) {
    const int16_t handle = startWith(std::make_shared<sim::RecorderPeer>());
    writeFile(path("out.bin"), sampleData(10));
    EXPECT_EQ(send(handle, {}, transferOptions(SERIAL_PROTOCOL_XMODEM_1K)), -7);
    EXPECT_EQ(send(handle, {path("out.bin"), path("out.bin")}, transferOptions(SERIAL_PROTOCOL_XMODEM)), -7);
    EXPECT_TRUE(sim::sentBytes(1).empty());
}

}  // namespace
}  // namespace brisk::test
