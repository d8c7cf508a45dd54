// ZMODEM in the extended transfer against the independent simulated peer
// (support/zmodem_peer.h): both directions with both checks and every size edge, the
// escapes, a damaged subpacket mended from the ZRPOS position, a lost ZACK, a receiver
// with a small buffer, resume, several files with their times, skip, cancel both ways.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/file_times.h"
#include "support/zmodem_peer.h"
#include "xmodem_fixture.h"

namespace brisk::test {
namespace {

constexpr uint8_t kZfile = 4, kZskip = 5, kZdata = 10, kZrpos = 9, kZsinit = 2;

SerialTransferOptions zmodem(uint16_t flags = 0, int16_t check = SERIAL_CHECK_RECEIVER_CHOICE) {
    SerialTransferOptions options = transferOptions(SERIAL_PROTOCOL_ZMODEM, check);
    options.flags = flags;
    return options;
}

// The positions of the headers of `type` the peer heard, in order.
std::vector<uint32_t> positionsOf(const ZmodemPeer& peer, uint8_t type) {
    std::vector<uint32_t> positions;
    for (const ZmodemHeaderSeen& h : peer.headers()) {
        if (h.type == type) positions.push_back(h.position);
    }
    return positions;
}

struct Way {
    const char* name;
    bool crc32;
};
void PrintTo(const Way& w, std::ostream* out) { *out << w.name; }
const Way kWays[] = {{"Crc32", true}, {"Crc16", false}};

class ZmodemSizes : public XmodemTest, public ::testing::WithParamInterface<std::tuple<Way, size_t>> {
protected:
    bool crc32() const { return std::get<0>(GetParam()).crc32; }
    size_t size() const { return std::get<1>(GetParam()); }
};

TEST_P(ZmodemSizes, SendArrivesWholeWithNameSizeAndTime) {
    const std::vector<uint8_t> data = sampleData(size(), 31);
    writeFile(path("image.bin"), data);
    setModified(path("image.bin"), 1700000000);
    auto peer = std::make_shared<ZmodemPeer>(ZmodemPeerOptions{.crc32 = crc32()});
    const int16_t handle = startWith(peer, false, kFastLine);
    sim::setLineRecording(false);
    ASSERT_EQ(send(handle, {path("image.bin")}, zmodem()), 1);
    EXPECT_EQ(peer->end(), ZmodemPeerEnd::Completed);
    EXPECT_TRUE(peer->overAndOut());
    ASSERT_EQ(peer->files().size(), 1u);
    EXPECT_EQ(peer->files()[0].name, "image.bin");
    EXPECT_EQ(peer->files()[0].declaredSize, static_cast<int64_t>(size()));
    EXPECT_EQ(peer->files()[0].modified, 1700000000);
    EXPECT_EQ(peer->files()[0].data, data);
    EXPECT_EQ(peer->badChecks(), 0);
    // Binary headers in the check the receiver offered.
    for (const ZmodemHeaderSeen& h : peer->headers()) {
        if (h.type == kZfile || h.type == kZdata) {
            EXPECT_EQ(h.format, crc32() ? 'C' : 'A');
        }
    }
}

TEST_P(ZmodemSizes, ReceiveKeepsExactlyWhatWasSent) {
    const std::vector<uint8_t> data = sampleData(size(), 32);
    auto peer = std::make_shared<ZmodemPeer>(std::vector<ZmodemFile>{{"image.bin", data, 1600000000}},
                                             ZmodemPeerOptions{});
    const int16_t handle = startWith(peer, false, kFastLine);
    sim::setLineRecording(false);
    ASSERT_EQ(take(handle, folder(), zmodem(0, crc32() ? SERIAL_CHECK_RECEIVER_CHOICE : SERIAL_CHECK_CRC)), 1);
    EXPECT_EQ(peer->end(), ZmodemPeerEnd::Completed);
    EXPECT_EQ(readFile(path("image.bin")), data);
    EXPECT_EQ(modifiedTime(path("image.bin")), 1600000000);
    for (const ZmodemHeaderSeen& h : peer->headers()) EXPECT_EQ(h.format, 'B');  // a receiver's are hex
}

INSTANTIATE_TEST_SUITE_P(Edges, ZmodemSizes,
                         ::testing::Combine(::testing::ValuesIn(kWays),
                                            ::testing::Values(0, 1, 1023, 1024, 1025, 100 * 1024)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Every byte value crosses, and what the engine puts on the line holds no byte that the
// escaping keeps off it: never XON, XOFF, DLE or a bare ZDLE outside an escape; with
// escape-all no control byte at all, in binary headers and data.
TEST_F(XmodemTest, ZmodemEscapesWhatMustNotCrossPlain) {
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all);
        std::vector<uint8_t> data = sampleData(8192, 33);
        // CR after '@' (either with the high bit) is escaped, a CR elsewhere need not be.
        data.insert(data.end(), {'@', '\r', 0xC0, 0x8D, 'x', '\r', '@', '@', 0x8D});
        writeFile(path("all.bin"), data);
        auto peer = std::make_shared<ZmodemPeer>(ZmodemPeerOptions{});
        const int16_t handle = startWith(peer, false, kFastLine);
        ASSERT_EQ(send(handle, {path("all.bin")}, zmodem(all ? SERIAL_TRANSFER_ESCAPE_ALL : 0)), 1);
        ASSERT_EQ(peer->files().size(), 1u);
        EXPECT_EQ(peer->files()[0].data, data);
        const std::vector<uint8_t>& line = peer->heard();
        bool sinit = false;
        for (const ZmodemHeaderSeen& h : peer->headers()) sinit = sinit || h.type == kZsinit;
        EXPECT_EQ(sinit, all);  // the receiver is asked to escape all too
        size_t plainControl = 0;
        uint8_t before = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            const uint8_t b = line[i];
            EXPECT_FALSE((b & 0x7F) == 0x10) << "DLE at " << i;
            EXPECT_FALSE((b & 0x7F) == '\r' && (before & 0x7F) == '@') << "CR after '@' at " << i;
            before = b;
            if (b == 0x18) {
                ++i;  // the escaped byte
                before = 0;
                continue;
            }
            if ((b & 0x60) == 0 && b != '\r' && b != 0x8A && b != 0x11) ++plainControl;
        }
        if (all) {
            EXPECT_EQ(plainControl, 0u);
        } else {
            EXPECT_GT(plainControl, 0u);
        }
        SERIALSHUTDOWN();
    }
}

TEST_F(XmodemTest, ZmodemReceivesEveryEscapeOfASenderThatEscapesAll) {
    const std::vector<uint8_t> data = sampleData(5000, 34);
    auto peer = std::make_shared<ZmodemPeer>(std::vector<ZmodemFile>{{"e.bin", data}},
                                             ZmodemPeerOptions{.escapeAll = true});
    const int16_t handle = startWith(peer, false, kFastLine);
    ASSERT_EQ(take(handle, folder(), zmodem()), 1);
    EXPECT_EQ(readFile(path("e.bin")), data);
}

// The receiver finds a subpacket damaged and names the position to go on from: the sender
// goes back there, and the file arrives whole.
TEST_F(XmodemTest, ZmodemSendResumesFromTheReceiversPositionAfterDamage) {
    const std::vector<uint8_t> data = sampleData(20000, 35);
    writeFile(path("d.bin"), data);
    auto peer = std::make_shared<ZmodemPeer>(ZmodemPeerOptions{.damageAt = 7000});
    const int16_t handle = startWith(peer, false, kFastLine);
    sim::setLineRecording(false);
    ASSERT_EQ(send(handle, {path("d.bin")}, zmodem()), 1);
    ASSERT_EQ(peer->files().size(), 1u);
    EXPECT_EQ(peer->files()[0].data, data);
    EXPECT_EQ(peer->repositions(), 1);
    // After the ZRPOS the stream starts again at the position it names: the start of the
    // damaged 1024-byte subpacket.
    EXPECT_EQ(positionsOf(*peer, kZdata), (std::vector<uint32_t>{0, 6144}));
}

// A line whose noise spoils every long subpacket: each ZRPOS shortens the subpackets until
// they get through, where the same 1024 bytes sent again would fail every time.
TEST_F(XmodemTest, ZmodemSendShortensItsSubpacketsOnANoisyLine) {
    const std::vector<uint8_t> data = sampleData(20000, 37);
    writeFile(path("d.bin"), data);
    auto peer = std::make_shared<ZmodemPeer>(ZmodemPeerOptions{.damageLongerThan = 256});
    const int16_t handle = startWith(peer, false, kFastLine);
    sim::setLineRecording(false);
    ASSERT_EQ(send(handle, {path("d.bin")}, zmodem()), 1);
    ASSERT_EQ(peer->files().size(), 1u);
    EXPECT_EQ(peer->files()[0].data, data);
}

TEST_F(XmodemTest, ZmodemReceiveAnswersADamagedSubpacketWithItsPosition) {
    const std::vector<uint8_t> data = sampleData(20000, 36);
    auto peer = std::make_shared<ZmodemPeer>(std::vector<ZmodemFile>{{"d.bin", data}},
                                             ZmodemPeerOptions{.sendDamagedAt = 9000});
    const int16_t handle = startWith(peer, false, kFastLine);
    sim::setLineRecording(false);
    ASSERT_EQ(take(handle, folder(), zmodem()), 1);
    EXPECT_EQ(readFile(path("d.bin")), data);
    // The engine's ZRPOS named the start of the damaged subpacket (1024-byte pieces).
    EXPECT_EQ(positionsOf(*peer, kZrpos), (std::vector<uint32_t>{0, 8192}));
}

// A receiver with a 2048-byte buffer: the sender stops for its ZACK before the buffer
// overflows; when a ZACK is lost, the sender waits, then goes on from what was
// acknowledged, and nothing is lost or doubled.
TEST_F(XmodemTest, ZmodemSendStopsForASmallBufferAndSurvivesALostAck) {
    for (const bool lose : {false, true}) {
        SCOPED_TRACE(lose);
        const std::vector<uint8_t> data = sampleData(12000, 37);
        writeFile(path("w.bin"), data);
        auto peer = std::make_shared<ZmodemPeer>(ZmodemPeerOptions{.bufferSize = 2048, .loseFirstAck = lose});
        const int16_t handle = startWith(peer, false, kFastLine);
        sim::setLineRecording(false);
        ASSERT_EQ(send(handle, {path("w.bin")}, zmodem()), 1);
        ASSERT_EQ(peer->files().size(), 1u);
        EXPECT_EQ(peer->files()[0].data, data);
        EXPECT_LE(peer->mostUnacknowledged(), lose ? 4096u : 2048u);
        EXPECT_GT(peer->mostUnacknowledged(), 0u);
        SERIALSHUTDOWN();
    }
}

TEST_F(XmodemTest, ZmodemReceiveAcknowledgesEachStop) {
    const std::vector<uint8_t> data = sampleData(10000, 38);
    auto peer = std::make_shared<ZmodemPeer>(std::vector<ZmodemFile>{{"s.bin", data}},
                                             ZmodemPeerOptions{.subpacketLength = 512, .stopEvery = 2048});
    const int16_t handle = startWith(peer, false, kFastLine);
    ASSERT_EQ(take(handle, folder(), zmodem()), 1);
    EXPECT_EQ(readFile(path("s.bin")), data);
}

// Several files, one refused by the receiver (ZSKIP): the others arrive with their names
// and times; received, a file that exists is skipped and kept, and the rest still comes.
TEST_F(XmodemTest, ZmodemSeveralFilesAndSkips) {
    const std::vector<uint8_t> a = sampleData(3000, 39), b = sampleData(10, 40), c = sampleData(0, 41);
    writeFile(path("a.bin"), a);
    writeFile(path("b.bin"), b);
    writeFile(path("c.bin"), c);
    auto receiver = std::make_shared<ZmodemPeer>(ZmodemPeerOptions{.skip = {"b.bin"}});
    int16_t handle = startWith(receiver, false, kFastLine);
    ASSERT_EQ(send(handle, {path("a.bin"), path("b.bin"), path("c.bin")}, zmodem()), 1);
    ASSERT_EQ(receiver->files().size(), 2u);
    EXPECT_EQ(receiver->files()[0].name, "a.bin");
    EXPECT_EQ(receiver->files()[0].data, a);
    EXPECT_EQ(receiver->files()[1].name, "c.bin");
    EXPECT_TRUE(receiver->files()[1].data.empty());
    SERIALSHUTDOWN();

    std::filesystem::create_directory(path("in"));
    writeFile(path("in/b.bin"), {1, 2, 3});
    auto sender = std::make_shared<ZmodemPeer>(
        std::vector<ZmodemFile>{{"a.bin", a, 1500000000}, {"b.bin", b}, {"c.bin", c}}, ZmodemPeerOptions{});
    handle = startWith(sender, false, kFastLine);
    EXPECT_EQ(take(handle, path("in"), zmodem()), -3);  // one file was refused
    EXPECT_EQ(sender->end(), ZmodemPeerEnd::Completed);
    EXPECT_EQ(readFile(path("in/a.bin")), a);
    EXPECT_EQ(modifiedTime(path("in/a.bin")), 1500000000);
    EXPECT_EQ(readFile(path("in/b.bin")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(fileExists(path("in/c.bin")));
}

// Crash recovery: the receiver holds the first part and names its length; the sender
// goes on from there. Received, a shorter file is continued from its length.
TEST_F(XmodemTest, ZmodemResumesAPartialFileBothWays) {
    const std::vector<uint8_t> data = sampleData(9000, 42);
    const std::vector<uint8_t> part(data.begin(), data.begin() + 5000);
    writeFile(path("r.bin"), data);
    auto receiver = std::make_shared<ZmodemPeer>(ZmodemPeerOptions{.held = {{"r.bin", part}}});
    int16_t handle = startWith(receiver, false, kFastLine);
    ASSERT_EQ(send(handle, {path("r.bin")}, zmodem(SERIAL_TRANSFER_RESUME)), 1);
    ASSERT_EQ(receiver->files().size(), 1u);
    EXPECT_EQ(receiver->files()[0].data, data);
    for (const ZmodemHeaderSeen& h : receiver->headers()) {
        if (h.type == kZfile) {
            EXPECT_EQ(h.flags0, 3);  // ZCRESUM asked for
        }
        if (h.type == kZdata) {
            EXPECT_GE(h.position, 5000u);
        }
    }
    SERIALSHUTDOWN();

    for (const bool senderAsks : {false, true}) {
        SCOPED_TRACE(senderAsks);
        std::filesystem::create_directories(path("in"));
        writeFile(path("in/r.bin"), part);
        auto sender = std::make_shared<ZmodemPeer>(std::vector<ZmodemFile>{{"r.bin", data}},
                                                   ZmodemPeerOptions{.askResume = senderAsks});
        handle = startWith(sender, false, kFastLine);
        ASSERT_EQ(take(handle, path("in"), zmodem(senderAsks ? 0 : SERIAL_TRANSFER_RESUME)), 1);
        EXPECT_EQ(readFile(path("in/r.bin")), data);
        for (const ZmodemHeaderSeen& h : sender->headers()) {
            if (h.type == kZrpos) {
                EXPECT_EQ(h.position, 5000u);
            }
        }
        SERIALSHUTDOWN();
    }
}

// Five CANs from the far end end the transfer (-5); a cancel here sends them (-4).
TEST_F(XmodemTest, ZmodemCancelBothWays) {
    const std::vector<uint8_t> data = sampleData(30000, 43);
    writeFile(path("c.bin"), data);
    auto receiver = std::make_shared<ZmodemPeer>(ZmodemPeerOptions{.cancelAfter = 8000});
    int16_t handle = startWith(receiver, false, kFastLine);
    sim::setLineRecording(false);
    EXPECT_EQ(send(handle, {path("c.bin")}, zmodem()), -5);
    SERIALSHUTDOWN();

    auto sender = std::make_shared<ZmodemPeer>(std::vector<ZmodemFile>{{"c.bin", data}},
                                               ZmodemPeerOptions{.cancelAfter = 8000});
    std::filesystem::create_directories(path("in"));
    handle = startWith(sender, false, kFastLine);
    EXPECT_EQ(take(handle, path("in"), zmodem()), -5);
    SERIALSHUTDOWN();

    auto quiet = std::make_shared<ZmodemPeer>(ZmodemPeerOptions{});
    handle = startWith(quiet, false, kFastLine);
    TimedActions cancel;
    cancel.then(1000, [] { SERIALCANCELTRANSFER(); });
    EXPECT_EQ(send(handle, {path("c.bin")}, zmodem()), -4);
    EXPECT_EQ(quiet->end(), ZmodemPeerEnd::CancelledByEngine);
}

// Crossings at the session's start, with a far end that starts late (sz or rz run at a
// shell after brisk started, the terminal's input holding what brisk said meanwhile): a
// receiver that sends its ZRINIT unasked and again for the ZRQINIT it finds, or answers
// offers slowly; a sender that answers both of brisk's ZRINITs with an offer. Each
// duplicate is read past: one offer is taken, the data starts once and never again.
struct Crossing {
    const char* name;
    bool brisksSends;
    ZmodemPeerOptions options;
    size_t mostOffers;  // brisk sending: the ZFILE headers the receiver may see
};
void PrintTo(const Crossing& c, std::ostream* out) { *out << c.name; }
const Crossing kCrossings[] = {
    {"ReceiverStartsLate", true, {.startsAfterMs = 2000}, 1},
    {"ReceiverStartsLateAndAnswersSlowly", true, {.startsAfterMs = 2000, .answerOfferAfterMs = 800}, 2},
    {"SenderStartsLate", false, {.startsAfterMs = 2000}, 0},
};

class ZmodemCrossings : public XmodemTest, public ::testing::WithParamInterface<Crossing> {};

TEST_P(ZmodemCrossings, TheDataStartsOnce) {
    const std::vector<uint8_t> data = sampleData(30000, 44);
    if (GetParam().brisksSends) {
        writeFile(path("x.bin"), data);
        auto receiver = std::make_shared<ZmodemPeer>(GetParam().options);
        const int16_t handle = startWith(receiver, false, kFastLine);
        sim::setLineRecording(false);
        ASSERT_EQ(send(handle, {path("x.bin")}, zmodem()), 1);
        ASSERT_EQ(receiver->files().size(), 1u);
        EXPECT_EQ(receiver->files()[0].data, data);
        EXPECT_LE(positionsOf(*receiver, kZfile).size(), GetParam().mostOffers);
        EXPECT_EQ(positionsOf(*receiver, kZdata).size(), 1u);
        EXPECT_EQ(receiver->repositions(), 0);
        return;
    }
    auto sender = std::make_shared<ZmodemPeer>(std::vector<ZmodemFile>{{"x.bin", data}}, GetParam().options);
    const int16_t handle = startWith(sender, false, kFastLine);
    sim::setLineRecording(false);
    ASSERT_EQ(take(handle, folder(), zmodem()), 1);
    EXPECT_EQ(readFile(path("x.bin")), data);
    EXPECT_EQ(positionsOf(*sender, kZrpos).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Start, ZmodemCrossings, ::testing::ValuesIn(kCrossings),
                         [](const auto& info) { return std::string(info.param.name); });

// A receiver started before the send (rz run first) has invited already: its ZRINIT is
// answered with the offer, and no ZRQINIT goes out to draw a second ZRINIT (rz drops an
// offer that comes right behind the ZRQINIT it answers).
TEST_F(XmodemTest, ZmodemOffersAtOnceToAReceiverThatInvitedFirst) {
    constexpr uint8_t kZrqinit = 0;
    const std::vector<uint8_t> data = sampleData(30000, 47);
    writeFile(path("x.bin"), data);
    auto receiver = std::make_shared<ZmodemPeer>(ZmodemPeerOptions{.startsAfterMs = 0});
    const int16_t handle = startWith(receiver, false, kFastLine);
    advanceVirtualTime(50);
    ASSERT_EQ(send(handle, {path("x.bin")}, zmodem()), 1);
    ASSERT_EQ(receiver->files().size(), 1u);
    EXPECT_EQ(receiver->files()[0].data, data);
    EXPECT_TRUE(positionsOf(*receiver, kZrqinit).empty());
    EXPECT_EQ(positionsOf(*receiver, kZfile).size(), 1u);
    EXPECT_EQ(positionsOf(*receiver, kZdata).size(), 1u);
    EXPECT_EQ(receiver->repositions(), 0);
}

// A late sender offers a file that is held twice, once for each ZRINIT: the one ZSKIP
// answers both, and the next file is taken (a second ZSKIP would refuse it).
TEST_F(XmodemTest, ZmodemSkipsARepeatedOfferOnce) {
    const std::vector<uint8_t> a = sampleData(100, 45), b = sampleData(5000, 46);
    std::filesystem::create_directory(path("in"));
    writeFile(path("in/a.bin"), {9});
    auto sender = std::make_shared<ZmodemPeer>(std::vector<ZmodemFile>{{"a.bin", a}, {"b.bin", b}},
                                               ZmodemPeerOptions{.startsAfterMs = 2000});
    const int16_t handle = startWith(sender, false, kFastLine);
    EXPECT_EQ(take(handle, path("in"), zmodem()), -3);  // a.bin was refused
    EXPECT_EQ(readFile(path("in/a.bin")), (std::vector<uint8_t>{9}));
    EXPECT_EQ(readFile(path("in/b.bin")), b);
    EXPECT_EQ(positionsOf(*sender, kZskip).size(), 1u);
}

// A name that would leave the folder is refused (-8); bad option mixes make no transfer.
TEST_F(XmodemTest, ZmodemRefusesNamesOutsideTheFolderAndBadOptions) {
    auto sender = std::make_shared<ZmodemPeer>(std::vector<ZmodemFile>{{"../evil", {1, 2}}}, ZmodemPeerOptions{});
    const int16_t handle = startWith(sender, false, kFastLine);
    EXPECT_EQ(take(handle, folder(), zmodem()), -8);
    EXPECT_FALSE(fileExists(path("../evil")));
    EXPECT_EQ(take(handle, folder(), zmodem(0, SERIAL_CHECK_CHECKSUM)), -7);
    SerialTransferOptions paced = zmodem();
    paced.answerWait = SERIAL_WAIT_PACED;
    EXPECT_EQ(take(handle, folder(), paced), -7);
    SerialTransferOptions resumeXmodem = transferOptions(SERIAL_PROTOCOL_XMODEM);
    resumeXmodem.flags = SERIAL_TRANSFER_RESUME;
    EXPECT_EQ(take(handle, path("x.bin"), resumeXmodem), -7);
}

// A prompt XMODEM receive that finds a ZMODEM sender's ZRQINIT says so, and ends.
TEST_F(XmodemTest, ZmodemSenderFoundByAnXmodemReceive) {
    auto sender = std::make_shared<ZmodemPeer>(std::vector<ZmodemFile>{{"z.bin", {1}}}, ZmodemPeerOptions{});
    const int16_t handle = startWith(sender, false, kFastLine);
    EXPECT_EQ(take(handle, path("x.bin"), transferOptions(SERIAL_PROTOCOL_XMODEM)), -6);
    EXPECT_EQ(SERIALTRANSFERFARSTART(), SERIAL_PROTOCOL_ZMODEM);
    auto silent = std::make_shared<ZmodemPeer>(ZmodemPeerOptions{});
    sim::attachPeer(1, silent);
    EXPECT_EQ(take(handle, path("x.bin"), transferOptions(SERIAL_PROTOCOL_XMODEM)), -6);
    EXPECT_EQ(SERIALTRANSFERFARSTART(), -1);
}

}  // namespace
}  // namespace brisk::test
