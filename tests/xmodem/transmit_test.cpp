// Sending files to the simulated receiving peer: sizes, both modes, and every way the
// receiver can misbehave.
#include <gtest/gtest.h>

#include "platform/comm/sim/peers/xmodem_wire.h"
#include "xmodem_fixture.h"

namespace brisk::test {
namespace {

using sim::XmodemOutcome;
using sim::XmodemReceiverOptions;
using sim::XmodemReceiverPeer;

constexpr uint8_t kEot = 0x04;
constexpr uint8_t kCan = 0x18;

class TransmitTest : public XmodemTest {
protected:
    // Writes the file, wires a receiving peer with `options` and sends the file.
    int16_t send(const std::vector<uint8_t>& data, XmodemReceiverOptions options) {
        peer = std::make_shared<XmodemReceiverPeer>(options);
        const std::string file = path("out.bin");
        writeFile(file, data);
        const int16_t handle = startWith(peer);
        return transmit(handle, file);
    }
    std::shared_ptr<XmodemReceiverPeer> peer;
};

class TransmitSizes : public TransmitTest,
                      public ::testing::WithParamInterface<std::tuple<size_t, bool>> {};

TEST_P(TransmitSizes, FileArrivesWholeWithTheLastBlockFilled) {
    const auto [size, crc] = GetParam();
    const std::vector<uint8_t> data = sampleData(size);
    ASSERT_EQ(send(data, {.crc = crc}), 1);
    EXPECT_EQ(peer->outcome(), XmodemOutcome::Completed);
    EXPECT_EQ(peer->received(), inLibraryBlocks(data));
    const size_t blocks = (size + 127) / 128;
    ASSERT_EQ(peer->frames().size(), blocks);
    for (size_t i = 0; i < blocks; ++i) {
        const sim::XmodemFrame& frame = peer->frames()[i];
        // Block 256 goes out numbered 0, with complement 255.
        EXPECT_EQ(frame.number, static_cast<uint8_t>(i + 1)) << "block " << i + 1;
        EXPECT_EQ(frame.complement, static_cast<uint8_t>(254 - i)) << "block " << i + 1;
        EXPECT_TRUE(frame.checkMatches) << "block " << i + 1;
    }
    EXPECT_EQ(outsideBlocks(sim::sentBytes(1), crc), std::vector<uint8_t>{kEot});
}

INSTANTIATE_TEST_SUITE_P(Sizes, TransmitSizes,
                         ::testing::Combine(::testing::Values(0, 1, 127, 128, 129, 130, 256, 40000),
                                            ::testing::Bool()));

class TransmitLayout : public TransmitTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TransmitLayout, BlocksOnTheLine) {
    // 130 bytes: block 1 holds bytes 1 to 128; block 2 the last 2, SUB and 125 zeros.
    const bool crc = GetParam();
    const std::vector<uint8_t> data = sampleData(130, 9);
    ASSERT_EQ(send(data, {.crc = crc}), 1);
    std::vector<uint8_t> expected;
    for (uint8_t number : {1, 2}) {
        std::vector<uint8_t> block(data.begin() + (number - 1) * 128,
                                   data.begin() + std::min<size_t>(number * 128, 130));
        if (block.size() < 128) {
            block.push_back(0x1A);
            block.resize(128, 0);
        }
        expected.push_back(0x01);
        expected.push_back(number);
        expected.push_back(static_cast<uint8_t>(255 - number));
        expected.insert(expected.end(), block.begin(), block.end());
        if (crc) {
            const uint16_t value = sim::xmodem_wire::crc16(block.data(), 128);
            expected.push_back(static_cast<uint8_t>(value >> 8));
            expected.push_back(static_cast<uint8_t>(value & 0xFF));
        } else {
            unsigned sum = 0;
            for (uint8_t b : block) sum += b;
            expected.push_back(static_cast<uint8_t>(sum));
        }
    }
    expected.push_back(kEot);
    EXPECT_EQ(sim::sentBytes(1), expected);
    EXPECT_EQ(peer->heard(), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, TransmitLayout, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Crc" : "Checksum"; });

struct Misbehaviour {
    const char* name;
    XmodemReceiverOptions options;
    size_t size;
    int16_t result;
    size_t frames;  // blocks that reached the peer, resendings included
    size_t eots;
    bool intact;    // the peer holds the whole file
};

void PrintTo(const Misbehaviour& c, std::ostream* out) { *out << c.name; }

class TransmitMisbehaviour : public TransmitTest,
                             public ::testing::WithParamInterface<Misbehaviour> {};

TEST_P(TransmitMisbehaviour, ResultAndWhatReachedThePeer) {
    const Misbehaviour& c = GetParam();
    const std::vector<uint8_t> data = sampleData(c.size, 3);
    EXPECT_EQ(send(data, c.options), c.result);
    EXPECT_EQ(peer->frames().size(), c.frames);
    const std::vector<uint8_t> controls = outsideBlocks(sim::sentBytes(1), true);
    EXPECT_EQ(countOf(controls, kEot), c.eots);
    EXPECT_EQ(countOf(controls, kCan), 0u);
    // A block sent again is the very block sent before: same number, data and fill.
    for (size_t i = 1; i < peer->frames().size(); ++i) {
        const sim::XmodemFrame& before = peer->frames()[i - 1];
        const sim::XmodemFrame& now = peer->frames()[i];
        if (now.number == before.number) {
            EXPECT_EQ(now.data, before.data) << "frame " << i;
        }
    }
    if (c.intact) {
        EXPECT_EQ(peer->received(), inLibraryBlocks(data));
    } else {
        // Whatever was taken is a true beginning of the file.
        const std::vector<uint8_t> whole = inLibraryBlocks(data);
        ASSERT_LE(peer->received().size(), whole.size());
        EXPECT_TRUE(std::equal(peer->received().begin(), peer->received().end(), whole.begin()));
    }
}

// The peer's own NAK after 10 s of silence would race the sender's time-out; a long one
// keeps each case to the sender's view.
constexpr uint32_t kPatient = 120000;

INSTANTIATE_TEST_SUITE_P(
    Switches, TransmitMisbehaviour,
    ::testing::Values(
        Misbehaviour{"NakBlockTwice", {.nakBlock = 2, .nakTimes = 2}, 300, 1, 5, 1, true},
        Misbehaviour{"NakShortLastBlock", {.nakBlock = 2, .nakTimes = 1}, 130, 1, 3, 1, true},
        // Twelve NAKs in a row: twelve sendings, no EOT.
        Misbehaviour{"NakTwelveTimes", {.nakBlock = 1, .nakTimes = 12}, 300, -6, 12, 0, false},
        // A lost or garbled answer: the same block again under the same number.
        Misbehaviour{"DropAck", {.answerTimeoutMs = kPatient, .dropAckOf = 2}, 400, 1, 5, 1, true},
        Misbehaviour{"GarbleAck", {.answerTimeoutMs = kPatient, .garbleAckOf = 1}, 400, 1, 5, 1, true},
        Misbehaviour{"GarbleLastAck", {.answerTimeoutMs = kPatient, .garbleAckOf = 2}, 200, 1, 3, 1, true},
        Misbehaviour{"Cancel", {.cancelAt = 2}, 400, -5, 2, 0, false},
        Misbehaviour{"SilentFromStart", {.silentAfter = 0}, 400, -6, 0, 0, false},
        // A receiver gone quiet: the block is sent twelve times, then the sender gives up.
        Misbehaviour{"SilentAfterTwo", {.silentAfter = 2}, 400, -6, 14, 0, false},
        Misbehaviour{"NakFirstEot", {.nakEots = 1}, 200, 1, 2, 2, true},
        Misbehaviour{"NakEveryEot", {.nakEots = 100}, 200, -6, 2, 10, true},
        // A receiver that invites again after every EOT has not taken it either.
        Misbehaviour{"InviteAfterEveryEot", {.nakEots = 100, .eotRefusal = 'C'}, 200, -6, 2, 10, true},
        Misbehaviour{"GarbleFirstEotAnswer", {.nakEots = 1, .eotRefusal = 0x55}, 200, 1, 2, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransmitTest, SilentReceiverCostsTwelveStartTries) {
    const uint32_t start = GetTickCount();
    EXPECT_EQ(send(sampleData(10), {.silentAfter = 0}), -6);
    const uint32_t took = GetTickCount() - start;
    EXPECT_GE(took, 60000u);
    EXPECT_LT(took, 61000u);
    EXPECT_TRUE(sim::sentBytes(1).empty());  // no block, no CAN
}

TEST_F(TransmitTest, StaleInvitationsAreReadAsAnswersAndTheBlockGoesAgain) {
    // Three invitations wait in the queue before the transfer begins; the second and third
    // are taken as answers to block 1, which is sent again each time.
    peer = std::make_shared<XmodemReceiverPeer>(XmodemReceiverOptions{.inviteIntervalMs = 100});
    const std::string file = path("out.bin");
    const std::vector<uint8_t> data = sampleData(300, 4);
    writeFile(file, data);
    const int16_t handle = startWith(peer);
    runMessageLoop(250);
    EXPECT_EQ(transmit(handle, file), 1);
    EXPECT_EQ(peer->received(), inLibraryBlocks(data));
    EXPECT_EQ(peer->outcome(), XmodemOutcome::Completed);
}

TEST_F(TransmitTest, BlockDamagedOnTheLineIsSentAgain) {
    peer = std::make_shared<XmodemReceiverPeer>();
    const std::string file = path("out.bin");
    const std::vector<uint8_t> data = sampleData(300, 11);
    writeFile(file, data);
    const int16_t handle = startWith(peer);
    // The eleventh data byte of block 1 arrives with all its bits flipped.
    sim::injectLineFault(1, sim::Way::Outgoing, {.first = 13, .xorMask = 0xFF});
    EXPECT_EQ(transmit(handle, file), 1);
    ASSERT_EQ(peer->frames().size(), 4u);
    EXPECT_FALSE(peer->frames()[0].checkMatches);
    EXPECT_EQ(peer->frames()[1].number, 1);
    EXPECT_EQ(peer->received(), inLibraryBlocks(data));
}

TEST_F(TransmitTest, StartSkipsBytesThatAreNoInvitation) {
    // CAN and another byte, already waiting, use up two tries; the letter C starts a CRC
    // transfer at once. Nobody answers the block, which goes out twelve times.
    auto recorder = std::make_shared<sim::RecorderPeer>();
    const std::string file = path("out.bin");
    writeFile(file, sampleData(1));
    const int16_t handle = startWith(recorder);
    recorder->send({kCan, 'x', 'C'});
    runMessageLoop(10);
    const uint64_t begun = platformMicros();
    EXPECT_EQ(transmit(handle, file), -6);
    const std::vector<uint8_t> line = sim::sentBytes(1);
    ASSERT_EQ(line.size(), 12u * 133u);
    EXPECT_EQ(std::vector<uint8_t>(line.begin(), line.begin() + 3), (std::vector<uint8_t>{1, 1, 254}));
    EXPECT_TRUE(outsideBlocks(line, true).empty());
    for (const sim::LineByte& b : sim::lineRecord(1)) {
        if (b.direction != sim::Direction::Sent) continue;
        EXPECT_LT(b.micros - begun, 10'000u);  // no try was waited out
        break;
    }
}

TEST_F(TransmitTest, TransmitQueueThatCannotDrainIsEmptiedAfterwards) {
    // Nothing leaves the port: every block waits out the drain, none is answered. The
    // receiver invites once and waits longer than the sender tries.
    peer = std::make_shared<XmodemReceiverPeer>(XmodemReceiverOptions{.inviteIntervalMs = 600000});
    const std::string file = path("out.bin");
    writeFile(file, sampleData(300));
    const int16_t handle = startWith(peer);
    runMessageLoop(10);  // the first invitation is in
    sim::stallTransmit(1, true);
    EXPECT_EQ(transmit(handle, file), -6);  // and both queues are empty
    EXPECT_TRUE(sim::sentBytes(1).empty());
}

TEST_F(TransmitTest, FileThatCannotBeOpened) {
    const int16_t handle = startWith(std::make_shared<XmodemReceiverPeer>());
    EXPECT_EQ(transmit(handle, path("missing.bin")), -3);
}

struct FileFault {
    const char* name;
    Fault fault;
    int skip;  // calls that succeed first
    XmodemReceiverOptions options;
};

void PrintTo(const FileFault& c, std::ostream* out) { *out << c.name; }

class TransmitFileFault : public TransmitTest, public ::testing::WithParamInterface<FileFault> {};

// Going on would report a short file as sent, or send other data under the block's number.
TEST_P(TransmitFileFault, FileThatCannotBeReadOrPositionedCancels) {
    const FileFault& c = GetParam();
    peer = std::make_shared<XmodemReceiverPeer>(c.options);
    const std::string file = path("out.bin");
    const std::vector<uint8_t> data = sampleData(400, 5);
    writeFile(file, data);
    const int16_t handle = startWith(peer);
    injectFaultAfter(c.fault, c.skip);
    EXPECT_EQ(transmit(handle, file), -3);
    EXPECT_EQ(peer->outcome(), XmodemOutcome::Cancelled);
    EXPECT_EQ(outsideBlocks(sim::sentBytes(1), true), (std::vector<uint8_t>{kCan, kCan}));
    EXPECT_EQ(peer->received(), std::vector<uint8_t>(data.begin(), data.begin() + 128));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TransmitFileFault,
    ::testing::Values(FileFault{"ReadOfSecondBlock", Fault::FileRead, 1, {}},
                      FileFault{"SeekBackAfterNak", Fault::FileSeek, 0, {.nakBlock = 2, .nakTimes = 1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brisk::test
