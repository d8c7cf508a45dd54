// Receiving files from the simulated sending peer: sizes, both modes, and every way the
// sender can misbehave.
#include <gtest/gtest.h>

#include "xmodem_fixture.h"

namespace brisk::test {
namespace {

using sim::XmodemOutcome;
using sim::XmodemSenderOptions;
using sim::XmodemSenderPeer;

constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kC = 'C';

class ReceiveTest : public XmodemTest {
protected:
    // Wires a sending peer with `data` and `options` and receives into in.bin.
    int16_t take(const std::vector<uint8_t>& data, XmodemSenderOptions options) {
        peer = std::make_shared<XmodemSenderPeer>(data, options);
        const int16_t handle = startWith(peer);
        return receive(handle, file());
    }
    std::string file() const { return path("in.bin"); }
    // The peer's blocks as they went out: data and fill, block by block.
    std::vector<uint8_t> firstBlocks(size_t count) const {
        std::vector<uint8_t> all = peer->paddedData();
        all.resize(std::min(all.size(), count * 128));
        return all;
    }
    std::shared_ptr<XmodemSenderPeer> peer;
};

class ReceiveSizes : public ReceiveTest,
                     public ::testing::WithParamInterface<std::tuple<size_t, bool>> {};

TEST_P(ReceiveSizes, FileKeepsTheSendersFill) {
    const auto [size, crc] = GetParam();
    const std::vector<uint8_t> data = sampleData(size);
    // A sender that knows only checksums waits for the third invitation, a NAK.
    ASSERT_EQ(take(data, {.acceptCrc = crc}), 1);
    EXPECT_EQ(peer->outcome(), XmodemOutcome::Completed);
    EXPECT_EQ(peer->crcMode(), crc);
    EXPECT_EQ(readFile(file()), peer->paddedData());
    EXPECT_EQ(readFile(file()).size() % 128, 0u);
    // Invitations, then one ACK per block and one for EOT.
    std::vector<uint8_t> expected = crc ? std::vector<uint8_t>{kC} : std::vector<uint8_t>{kC, kC, kNak};
    if (size == 0) {
        // An empty file: EOT answers the invitation. The next invitation leaves it
        // unacknowledged, and the EOT that the sender sends again ends the transfer.
        expected = crc ? std::vector<uint8_t>{kC, kC, kNak} : std::vector<uint8_t>{kC, kC, kNak, kNak};
    }
    expected.insert(expected.end(), (size + 127) / 128 + 1, kAck);
    EXPECT_EQ(sim::sentBytes(1), expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReceiveSizes,
                         ::testing::Combine(::testing::Values(0, 1, 127, 128, 129, 130, 256, 40000),
                                            ::testing::Bool()));

struct Misbehaviour {
    const char* name;
    XmodemSenderOptions options;
    size_t size;
    int16_t result;
    size_t blocksKept;            // blocks in the file afterwards
    std::vector<uint8_t> answers; // what the library said, invitations included
};

void PrintTo(const Misbehaviour& c, std::ostream* out) { *out << c.name; }

class ReceiveMisbehaviour : public ReceiveTest, public ::testing::WithParamInterface<Misbehaviour> {};

TEST_P(ReceiveMisbehaviour, ResultFileAndAnswers) {
    const Misbehaviour& c = GetParam();
    EXPECT_EQ(take(sampleData(c.size, 6), c.options), c.result);
    EXPECT_EQ(readFile(file()), firstBlocks(c.blocksKept));
    EXPECT_EQ(sim::sentBytes(1), c.answers);
}

std::vector<uint8_t> invitations(int count) {
    std::vector<uint8_t> sent;
    for (int i = 1; i <= count; ++i) sent.push_back(i <= 2 ? kC : kNak);
    return sent;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Switches, ReceiveMisbehaviour,
    ::testing::Values(
        // A damaged block is answered with NAK; sent again, it is taken as the next block.
        Misbehaviour{"CorruptBlock", {.corruptBlock = 2}, 400, 1, 4, {kC, kAck, kNak, kAck, kAck, kAck, kAck}},
        // A block whose ACK was lost comes again and is written over itself.
        Misbehaviour{"RepeatBlock", {.repeatBlock = 2}, 400, 1, 4, {kC, kAck, kAck, kAck, kAck, kAck, kAck}},
        // Out of sequence: CAN, then a second CAN as the error reply.
        Misbehaviour{"WrongNumber", {.wrongNumberAt = 3}, 400, 0, 2, {kC, kAck, kAck, kCan, kCan}},
        // Before any block there is nothing to repeat: a first block numbered 0 is refused
        // the same way, and the file stays empty.
        Misbehaviour{"StartAtZero", {.startAtZero = true}, 400, 0, 0, {kC, kCan, kCan}},
        Misbehaviour{"SenderCancels", {.cancelAt = 3}, 400, -5, 2, {kC, kAck, kAck}},
        // No answer to twelve invitations: C twice, then NAK.
        Misbehaviour{"SilentFromStart", {.silentAfter = 0}, 400, -6, 0, invitations(12)},
        // A sender gone quiet: a NAK after every header wait, twelve in all.
        Misbehaviour{"SilentAfterTwo", {.silentAfter = 2}, 400, -6, 2,
                     std::vector<uint8_t>{kC, kAck, kAck} + std::vector<uint8_t>(12, kNak)},
        // Only the twelfth invitation is answered: a checksum transfer.
        Misbehaviour{"AnswersTheTwelfthInvitation", {.acceptCrc = false, .ignoreInvitations = 9},
                     200, 1, 2, invitations(12) + std::vector<uint8_t>{kAck, kAck, kAck}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiveTest, InvitationAnsweredByAnotherBytePausesASecond) {
    // A byte already waiting answers the first invitation: one second's pause. The second
    // invitation, unanswered, is followed by the third as soon as its 4 s are up.
    auto recorder = std::make_shared<sim::RecorderPeer>();
    const int16_t handle = startWith(recorder);
    recorder->send({'x'});
    runMessageLoop(10);
    EXPECT_EQ(receive(handle, file()), -6);
    std::vector<uint64_t> sentAt;
    for (const sim::LineByte& b : sim::lineRecord(1)) {
        if (b.direction == sim::Direction::Sent) sentAt.push_back(b.micros / 1000);
    }
    ASSERT_EQ(sentAt.size(), 12u);
    EXPECT_NEAR(static_cast<double>(sentAt[1] - sentAt[0]), 1000, 10);
    EXPECT_NEAR(static_cast<double>(sentAt[2] - sentAt[1]), 4000, 60);
    EXPECT_EQ(sim::sentBytes(1), invitations(12));
}

TEST_F(ReceiveTest, EotsWithBytesBehindThemAreNoEmptyFile) {
    // Two EOT codes in a row answer two invitations, but bytes follow each at once: noise,
    // not a sender of an empty file (which waits for the answer after each EOT).
    auto recorder = std::make_shared<sim::RecorderPeer>();
    const int16_t handle = startWith(recorder);
    recorder->send({0x04, 0x04, 0x80});
    runMessageLoop(10);
    EXPECT_EQ(receive(handle, file()), -6);
    EXPECT_EQ(sim::sentBytes(1), invitations(12));
    EXPECT_TRUE(readFile(file()).empty());
}

struct InvitationCancel {
    const char* name;
    uint32_t atMs;  // after the first invitation
    int16_t result;
    std::vector<uint8_t> answers;
};

void PrintTo(const InvitationCancel& c, std::ostream* out) { *out << c.name; }

class CancelDuringInvitations : public ReceiveTest,
                                public ::testing::WithParamInterface<InvitationCancel> {};

TEST_P(CancelDuringInvitations, EndsTheInvitations) {
    const InvitationCancel& c = GetParam();
    const int16_t handle = startWith(std::make_shared<XmodemSenderPeer>(sampleData(10), XmodemSenderOptions{.silentAfter = 0}));
    TimedActions actions;
    actions.then(c.atMs, [] { SERIALCANCELTRANSFER(); });
    EXPECT_EQ(receive(handle, file()), c.result);
    EXPECT_EQ(sim::sentBytes(1), c.answers);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, CancelDuringInvitations,
    ::testing::Values(
        // The invitations end at once; the first cycle cancels.
        InvitationCancel{"DuringTheFirst", 2000, -4, {kC, kCan, kCan}},
        // After the twelfth there is no further invitation to end: no start at all.
        InvitationCancel{"DuringTheTwelfth", 46000, -6, invitations(12)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiveTest, BlockCutShortIsRejectedAfterTheWait) {
    // The last CRC byte of block 1 is lost: the receiver waits its 10 s for it, then
    // answers NAK without reading the block; the block sent again is taken.
    peer = std::make_shared<XmodemSenderPeer>(sampleData(100, 12), XmodemSenderOptions{.answerTimeoutMs = 60000});
    const int16_t handle = startWith(peer);
    sim::injectLineFault(1, sim::Way::Incoming, {.kind = sim::Noise::Drop, .first = 132});
    const uint32_t before = GetTickCount();
    EXPECT_EQ(receive(handle, file()), 1);
    EXPECT_GE(GetTickCount() - before, 10000u);
    EXPECT_EQ(sim::sentBytes(1), (std::vector<uint8_t>{kC, kNak, kAck, kAck}));
    EXPECT_EQ(readFile(file()), peer->paddedData());
}

// Damage on the line to block 2 of a three-block file, placed by offsets inside that block
// (0 is its SOH), in either mode.
struct LineDamage {
    const char* name;
    std::vector<std::pair<size_t, uint8_t>> flips;  // offset, bits flipped
    size_t dropFrom = 0;                            // drop the bytes from this offset ...
    size_t dropTo = 0;                              // ... up to this one, at most the end
    int16_t result;
    size_t blocksKept;
    std::vector<uint8_t> blockAnswers;  // after the invitations
};

void PrintTo(const LineDamage& c, std::ostream* out) { *out << c.name; }

// In CRC or checksum mode; through the exported call or the extended transfer's prompt wait.
class ReceiveLineDamage : public ReceiveTest,
                          public ::testing::WithParamInterface<std::tuple<LineDamage, bool, bool>> {};

TEST_P(ReceiveLineDamage, CostsARetryUnlessTheBlockIsSound) {
    const auto& [c, crc, prompt] = GetParam();
    const size_t blockLength = crc ? 133 : 132;
    // The peer waits long for its answers, so the receiver's own wait decides.
    peer = std::make_shared<XmodemSenderPeer>(
        sampleData(300, 14), XmodemSenderOptions{.acceptCrc = crc, .answerTimeoutMs = 60000});
    const int16_t handle = startWith(peer);
    for (const auto& [offset, mask] : c.flips) {
        sim::injectLineFault(1, sim::Way::Incoming,
                             {.kind = sim::Noise::Corrupt, .first = blockLength + offset,
                              .xorMask = mask, .errors = 0});
    }
    if (c.dropTo != 0) {
        const size_t to = std::min(c.dropTo, blockLength);
        sim::injectLineFault(1, sim::Way::Incoming,
                             {.kind = sim::Noise::Drop, .first = blockLength + c.dropFrom,
                              .every = 1, .count = to - c.dropFrom});
    }
    EXPECT_EQ(prompt ? XmodemTest::take(handle, file(), transferOptions(SERIAL_PROTOCOL_XMODEM)) : receive(handle, file()),
              c.result);
    EXPECT_EQ(readFile(file()), firstBlocks(c.blocksKept));
    const std::vector<uint8_t> invited = crc ? std::vector<uint8_t>{kC} : invitations(3);
    EXPECT_EQ(sim::sentBytes(1), invited + c.blockAnswers);
}

const std::vector<uint8_t> kRetriedOnce{kAck, kNak, kAck, kAck, kAck};

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveLineDamage,
    ::testing::Combine(
        ::testing::Values(
            // SOH 02 FD and nothing more until answered: a bad block, never 128 zero bytes.
            LineDamage{"HeaderOnly", {}, 3, 1000, 1, 3, kRetriedOnce},
            // The tail of the data and the check are lost.
            LineDamage{"CutShort", {}, 110, 1000, 1, 3, kRetriedOnce},
            // The SOH is lost and the number 02 arrives as 04, EOT's code, with the rest of
            // the block behind it: a bad block, not the end of a file cut to one block.
            LineDamage{"HeaderLostNumberReadAsEot", {{1, 0x06}}, 0, 1, 1, 3, kRetriedOnce},
            // Number 2 arrives as 6 beside its complement FD: a bad block, not out of sequence.
            LineDamage{"NumberDamaged", {{1, 0x04}}, 0, 0, 1, 3, kRetriedOnce},
            // Number and complement both damaged into 6 and F9: a sound block out of
            // sequence, which cancels; the file keeps block 1.
            LineDamage{"IntoAnotherSoundNumber", {{1, 0x04}, {2, 0x04}}, 0, 0, 0, 1,
                       {kAck, kCan, kCan}},
            // ... into 1 and FE, the number of the block written last, with other data: a
            // bad block, not a repeat to write over block 1.
            LineDamage{"IntoTheLastNumber", {{1, 0x03}, {2, 0x03}}, 0, 0, 1, 3, kRetriedOnce},
            // A sound number out of sequence with a failing check is damaged, not a
            // sender out of step.
            LineDamage{"IntoAnotherNumberAndData", {{1, 0x04}, {2, 0x04}, {40, 0x10}}, 0, 0, 1,
                       3, kRetriedOnce}),
        ::testing::Bool(), ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "_Crc" : "_Checksum") + (std::get<2>(info.param) ? "_Prompt" : "");
    });

TEST_F(ReceiveTest, FileThatCannotBeCreated) {
    const int16_t handle = startWith(std::make_shared<XmodemSenderPeer>(sampleData(10)));
    EXPECT_EQ(receive(handle, path("no/such/folder/in.bin")), -3);
    EXPECT_TRUE(sim::sentBytes(1).empty());
}

TEST_F(ReceiveTest, BlockThatCannotBeWrittenCancels) {
    peer = std::make_shared<XmodemSenderPeer>(sampleData(400, 8));
    const int16_t handle = startWith(peer);
    injectFaultAfter(Fault::FileWrite, 2);
    EXPECT_EQ(receive(handle, file()), -3);
    EXPECT_EQ(peer->outcome(), XmodemOutcome::Cancelled);
    EXPECT_EQ(readFile(file()), firstBlocks(2));  // the blocks written before stay
    EXPECT_EQ(sim::sentBytes(1), (std::vector<uint8_t>{kC, kAck, kAck, kCan, kCan}));
}

TEST_F(ReceiveTest, BlockNumbersWrapAfter255) {
    const std::vector<uint8_t> data = sampleData(300 * 128, 10);
    ASSERT_EQ(take(data, {.repeatBlock = 256}), 1);  // block 256, numbered 0, repeated
    EXPECT_EQ(readFile(file()), data);
}

}  // namespace
}  // namespace brisk::test
