// Kermit through the extended transfer against the independent simulated peers: the
// Send-Init agreement, packets at every length edge, windows of 1 and of many, block
// checks, 8th-bit prefixing, attributes, lost and damaged packets, and the ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kermit_peer.h"
#include "xmodem/xmodem_fixture.h"

namespace brisk::test {
namespace {

SerialTransferOptions kermitOptions(int16_t check = SERIAL_CHECK_CRC, int16_t blockSize = 0) {
    SerialTransferOptions options = transferOptions(SERIAL_PROTOCOL_KERMIT, check);
    options.blockSize = blockSize;
    return options;
}

using KermitTest = XmodemTest;

// ----- the library sends ---------------------------------------------------------------

struct SendCase {
    const char* label;
    KermitParams receiver;
    size_t size;
    int16_t check = SERIAL_CHECK_CRC;
    int expectedCheck = 3;
    int16_t blockSize = 0;  // the longest packet the library sends: 0 for 8192
};

void PrintTo(const SendCase& c, std::ostream* out) { *out << c.label; }

class KermitSend : public KermitTest, public ::testing::WithParamInterface<SendCase> {};

// Every packet keeps to the receiver's limits, a long packet goes only for data that no
// short one holds, and the packets are filled to within a prefix of the limit.
TEST_P(KermitSend, KeepsToTheReceiversLimits) {
    const SendCase& c = GetParam();
    const std::vector<uint8_t> data = sampleData(c.size, 7);
    writeFile(path("in.bin"), data);
    auto peer = std::make_shared<KermitReceiverPeer>(c.receiver);
    ASSERT_EQ(send(startWith(peer, false, kFastLine), {path("in.bin")},
                   kermitOptions(c.check, c.blockSize)),
              1);
    EXPECT_EQ(peer->outcome(), KermitOutcome::Completed);
    ASSERT_EQ(peer->files().size(), 1u);
    EXPECT_EQ(peer->files()[0].name, "in.bin");
    EXPECT_EQ(peer->files()[0].data, data);
    EXPECT_EQ(peer->agreedCheck(), c.expectedCheck);
    size_t longest = 0;
    for (const KermitHeard& heard : peer->heard()) {
        EXPECT_TRUE(heard.sound) << heard.type << heard.seq;
        // The Send-Init goes before the receiver's limits are known.
        if (heard.type == 'S') continue;
        if (heard.longForm) {
            EXPECT_GT(c.receiver.longMax, 0);
            EXPECT_LE(heard.lenField, c.receiver.longMax);
            EXPECT_GT(heard.lenField + 2, 94) << "a long packet for data a short one holds";
        } else {
            EXPECT_LE(heard.lenField, c.receiver.maxl);
        }
        if (heard.type == 'D') longest = std::max(longest, heard.dataLength);
    }
    const int cap = c.blockSize > 0 ? c.blockSize : 8192;
    const int limit =
        c.receiver.longMax > 94 ? std::min(c.receiver.longMax, cap) - 5 : c.receiver.maxl - 2;
    if (c.size > 20000) {
        EXPECT_GE(longest + 2, static_cast<size_t>(limit - c.expectedCheck));
    }
}

const auto kSendCases = ::testing::Values(
    SendCase{"Short94Check1", {.maxl = 94, .check = 1}, 3000, SERIAL_CHECK_CHECKSUM, 1},
    SendCase{"Short40Sum12", {.maxl = 40, .check = 2}, 3000, SERIAL_CHECK_KERMIT_SUM12, 2},
    SendCase{"ChecksDisagree", {.maxl = 94, .check = 2}, 3000, SERIAL_CHECK_CRC, 1},
    SendCase{"LongJustOverShort", {.maxl = 94, .longMax = 96, .check = 3}, 30000},
    SendCase{"Long500Window5", {.longMax = 500, .window = 5}, 30000},
    SendCase{"Long8192ByDefault", {.longMax = 9024, .window = 31}, 100000},
    SendCase{
        "Long9024Window31", {.longMax = 9024, .window = 31}, 200000, SERIAL_CHECK_CRC, 3, 9024},
    SendCase{"EmptyFile", {.longMax = 1000, .window = 4}, 0},
    SendCase{"OneByte", {.maxl = 20, .check = 1}, 1, SERIAL_CHECK_CHECKSUM, 1},
    SendCase{"EighthBitPrefix", {.longMax = 800, .window = 3, .qbin = '&'}, 20000});

INSTANTIATE_TEST_SUITE_P(Limits, KermitSend, kSendCases,
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(KermitTest, EighthBitPrefixingKeepsEveryCharacterSevenBit) {
    const std::vector<uint8_t> data = sampleData(5000, 3);
    writeFile(path("in.bin"), data);
    auto peer = std::make_shared<KermitReceiverPeer>(KermitParams{.longMax = 600, .qbin = '&'});
    ASSERT_EQ(send(startWith(peer, false, kFastLine), {path("in.bin")}, kermitOptions()), 1);
    EXPECT_EQ(peer->agreedQbin(), '&');
    ASSERT_EQ(peer->files().size(), 1u);
    EXPECT_EQ(peer->files()[0].data, data);
}

TEST_F(KermitTest, SendsTheSizeAndTimeAttributes) {
    writeFile(path("dated.bin"), sampleData(1234, 1));
    struct timespec times[2] = {{0, UTIME_OMIT}, {1577934245, 0}};  // 2020-01-02 03:04:05 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, path("dated.bin").c_str(), times, 0), 0);
    auto peer = std::make_shared<KermitReceiverPeer>(KermitParams{.longMax = 500});
    ASSERT_EQ(send(startWith(peer, false, kFastLine), {path("dated.bin")}, kermitOptions()), 1);
    ASSERT_EQ(peer->files().size(), 1u);
    const std::string& attributes = peer->files()[0].attributes;
    EXPECT_NE(attributes.find(std::string("1") + static_cast<char>(32 + 4) + "1234"),
              std::string::npos)
        << attributes;
    std::tm local{};
    const time_t when = 1577934245;
    localtime_r(&when, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y%m%d %H:%M:%S", &local);
    EXPECT_NE(attributes.find(std::string("#") + static_cast<char>(32 + 17) + date),
              std::string::npos)
        << attributes;
    EXPECT_NE(attributes.find("\"\"B8"), std::string::npos) << attributes;
}

TEST_F(KermitTest, SendsSeveralFilesInOneSession) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(path("f" + std::to_string(i) + ".bin"));
        writeFile(paths.back(),
                  sampleData(static_cast<size_t>(i) * 3000, static_cast<uint32_t>(i)));
    }
    auto peer = std::make_shared<KermitReceiverPeer>(KermitParams{.longMax = 2000, .window = 8});
    ASSERT_EQ(send(startWith(peer, false, kFastLine), paths, kermitOptions()), 1);
    ASSERT_EQ(peer->files().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(peer->files()[static_cast<size_t>(i)].name, "f" + std::to_string(i) + ".bin");
        EXPECT_EQ(peer->files()[static_cast<size_t>(i)].data,
                  sampleData(static_cast<size_t>(i) * 3000, static_cast<uint32_t>(i)));
    }
}

struct SendFault {
    const char* label;
    int window;
    KermitReceiverSwitches switches;
};

void PrintTo(const SendFault& c, std::ostream* out) { *out << c.label; }

class KermitSendFault : public KermitTest, public ::testing::WithParamInterface<SendFault> {};

// A NAK, a packet lost on the way (the sender's time-out, or with a window the receiver's
// NAK for the gap) and a lost ACK all end with the file whole.
TEST_P(KermitSendFault, TheFileArrivesWhole) {
    const SendFault& c = GetParam();
    const std::vector<uint8_t> data = sampleData(12000, 5);
    writeFile(path("in.bin"), data);
    auto peer = std::make_shared<KermitReceiverPeer>(
        KermitParams{.longMax = 1000, .window = c.window}, c.switches);
    ASSERT_EQ(send(startWith(peer, false, kFastLine), {path("in.bin")}, kermitOptions()), 1);
    EXPECT_EQ(peer->outcome(), KermitOutcome::Completed);
    ASSERT_EQ(peer->files().size(), 1u);
    EXPECT_EQ(peer->files()[0].data, data);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, KermitSendFault,
    ::testing::Values(SendFault{"NakWindow1", 1, {.nakFirst = {4}}},
                      SendFault{"NakWindow6", 6, {.nakFirst = {4, 6}}},
                      SendFault{"LostPacketWindow1", 1, {.ignoreFirst = {3}}},
                      SendFault{"LostPacketWindow6", 6, {.ignoreFirst = {5}}},
                      SendFault{"LostLastPacketWindow6", 6, {.ignoreFirst = {15}}},
                      SendFault{"LostAckWindow1", 1, {.loseFirstAck = {4}}},
                      SendFault{"LostAckWindow6", 6, {.loseFirstAck = {4, 5}}}),
    [](const auto& info) { return std::string(info.param.label); });

// The ACK of a packet is lost while the window is full: the ACK of the next one tells it,
// and the packet goes again then, not after the receiver's 5 s time-out (a clean
// transfer of the file takes about 1.5 s of line time).
TEST_F(KermitTest, ALostAckIsMadeUpForWhenALaterOneComes) {
    const std::vector<uint8_t> data = sampleData(12000, 5);
    writeFile(path("in.bin"), data);
    auto peer = std::make_shared<KermitReceiverPeer>(KermitParams{.longMax = 1000, .window = 6},
                                                     KermitReceiverSwitches{.loseFirstAck = {4}});
    const int16_t handle = startWith(peer, false, kFastLine);
    const DWORD start = GetTickCount();
    ASSERT_EQ(send(handle, {path("in.bin")}, kermitOptions()), 1);
    EXPECT_LT(GetTickCount() - start, 5000u);
    ASSERT_EQ(peer->files().size(), 1u);
    EXPECT_EQ(peer->files()[0].data, data);
}

TEST_F(KermitTest, AReceiversErrorPacketEndsTheSend) {
    writeFile(path("in.bin"), sampleData(5000, 1));
    auto peer = std::make_shared<KermitReceiverPeer>(
        KermitParams{.longMax = 500}, KermitReceiverSwitches{.errorOnFirstData = true});
    EXPECT_EQ(send(startWith(peer, false, kFastLine), {path("in.bin")}, kermitOptions()), -5);
}

// A line with nobody at the far end: the Send-Init goes unanswered, and nothing comes.
TEST_F(KermitTest, NobodyAtTheFarEndIsGivenUpOn) {
    writeFile(path("in.bin"), sampleData(100, 1));
    const int16_t handle =
        startWith(std::make_shared<KermitReceiverPeer>(KermitParams{}), false, kFastLine);
    sim::unwire(1);
    EXPECT_EQ(send(handle, {path("in.bin")}, kermitOptions()), -6);
    EXPECT_EQ(take(handle, folder(), kermitOptions()), -6);
}

// ----- the library receives ------------------------------------------------------------

struct ReceiveCase {
    const char* label;
    KermitParams sender;
    KermitSenderSwitches switches;
    size_t size = 20000;
    int16_t blockSize = 0;
};

void PrintTo(const ReceiveCase& c, std::ostream* out) { *out << c.label; }

class KermitReceive : public KermitTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(KermitReceive, TheFileArrivesWhole) {
    const ReceiveCase& c = GetParam();
    const std::vector<uint8_t> data = sampleData(c.size, 9);
    auto peer = std::make_shared<KermitSenderPeer>(std::vector<KermitFile>{{"got.bin", data, {}}},
                                                   c.sender, c.switches);
    ASSERT_EQ(take(startWith(peer, false, kFastLine), folder(),
                   kermitOptions(SERIAL_CHECK_CRC, c.blockSize)),
              1);
    EXPECT_EQ(peer->outcome(), KermitOutcome::Completed);
    EXPECT_EQ(readFile(path("got.bin")), data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KermitReceive,
    ::testing::Values(
        ReceiveCase{"ShortCheck1", {.maxl = 94, .check = 1}, {}},
        ReceiveCase{"ShortSum12", {.maxl = 60, .check = 2}, {}},
        ReceiveCase{"ShortUpToLen95", {.maxl = 94, .check = 3}, {.shortLimit = 95}},
        ReceiveCase{"Long", {.longMax = 9024, .check = 3}, {}},
        ReceiveCase{"LongJustOverShort", {.longMax = 96, .window = 2}, {}, 5000, 96},
        ReceiveCase{"Window31", {.longMax = 9024, .window = 31}, {}, 200000, 100},
        ReceiveCase{"EighthBit", {.longMax = 1000, .window = 4, .qbin = '&'}, {}},
        ReceiveCase{"Empty", {.longMax = 1000}, {}, 0},
        ReceiveCase{"DamagedWindow1", {.longMax = 1000}, {.corruptFirst = {4, 5}}},
        ReceiveCase{"DamagedWindow4", {.longMax = 800, .window = 4}, {.corruptFirst = {4, 7}}},
        ReceiveCase{"WithheldWindow1", {.longMax = 1000}, {.withholdFirst = {5}}},
        ReceiveCase{"WithheldWindow4", {.longMax = 800, .window = 4}, {.withholdFirst = {5}}},
        ReceiveCase{"WithheldLastWindow4", {.longMax = 800, .window = 4}, {.withholdFirst = {27}}},
        ReceiveCase{"WithheldHeader", {.longMax = 800, .window = 4}, {.withholdFirst = {1, 2}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(KermitTest, TheOfferKeepsTheWindowWithinTheReceiveQueue) {
    auto peer = std::make_shared<KermitSenderPeer>(
        std::vector<KermitFile>{{"a.bin", sampleData(40000, 2), {}}},
        KermitParams{.longMax = 9024, .window = 31});
    ASSERT_EQ(take(startWith(peer, false, kFastLine), folder(), kermitOptions()), 1);
    // The default receive queue is 4096 bytes: packets of about 1 KB, four of them.
    EXPECT_EQ(peer->agreedWindow(), 4);
    size_t longest = 0;
    for (const KermitHeard& heard : peer->heard()) longest = std::max(longest, heard.dataLength);
    EXPECT_LT(longest, 20u);  // the receiver's answers only
    EXPECT_EQ(readFile(path("a.bin")), sampleData(40000, 2));
}

// The ACK to the Send-Init is damaged on its way: the sender sends its S again, with the
// single-character check as before, and gets the same ACK again, not a NAK for packet 1
// (which C-Kermit answers with its S until it gives up).
TEST_F(KermitTest, ASendInitSentAgainIsAnsweredWithItsAckAgain) {
    auto peer = std::make_shared<KermitSenderPeer>(std::vector<KermitFile>{{"a.bin", sampleData(3000, 4), {}}},
                                                   KermitParams{.longMax = 500, .window = 4});
    const int16_t handle = startWith(peer, false, kFastLine);
    sim::injectLineFault(1, sim::Way::Outgoing, {.kind = sim::Noise::Corrupt, .first = 5});
    ASSERT_EQ(take(handle, folder(), kermitOptions()), 1);
    EXPECT_EQ(readFile(path("a.bin")), sampleData(3000, 4));
    EXPECT_EQ(peer->agreedCheck(), 3);
}

TEST_F(KermitTest, AReceivedFileTakesTheTimeOfItsAttributes) {
    const std::string attributes = std::string("1") + static_cast<char>(32 + 3) + "100" + "#" +
                                   static_cast<char>(32 + 17) + "20200102 03:04:05" + "\"" +
                                   static_cast<char>(32 + 1) + "B";
    auto peer = std::make_shared<KermitSenderPeer>(
        std::vector<KermitFile>{{"t.bin", sampleData(100, 1), {}}}, KermitParams{.longMax = 500},
        KermitSenderSwitches{.attributes = attributes});
    ASSERT_EQ(take(startWith(peer, false, kFastLine), folder(), kermitOptions()), 1);
    struct stat info {};
    ASSERT_EQ(stat(path("t.bin").c_str(), &info), 0);
    std::tm local{};
    local.tm_year = 120;
    local.tm_mon = 0;
    local.tm_mday = 2;
    local.tm_hour = 3;
    local.tm_min = 4;
    local.tm_sec = 5;
    local.tm_isdst = -1;
    EXPECT_EQ(info.st_mtime, std::mktime(&local));
}

TEST_F(KermitTest, ReceivesSeveralFiles) {
    std::vector<KermitFile> files{{"one.bin", sampleData(3000, 1), {}},
                                  {"two.bin", {}, {}},
                                  {"three.bin", sampleData(7000, 3), {}}};
    auto peer =
        std::make_shared<KermitSenderPeer>(files, KermitParams{.longMax = 2000, .window = 4});
    ASSERT_EQ(take(startWith(peer, false, kFastLine), folder(), kermitOptions()), 1);
    for (const KermitFile& file : files)
        EXPECT_EQ(readFile(path(file.name)), file.data) << file.name;
}

struct Refusal {
    const char* label;
    std::string name;
    bool exists;
    int16_t result;
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.label; }

class KermitRefusal : public KermitTest, public ::testing::WithParamInterface<Refusal> {};

// A name that leaves the folder, and a file that exists, end the receive with an E packet.
TEST_P(KermitRefusal, EndsWithAnErrorPacket) {
    const Refusal& c = GetParam();
    if (c.exists) writeFile(path(c.name), {'o', 'l', 'd'});
    auto peer = std::make_shared<KermitSenderPeer>(
        std::vector<KermitFile>{{c.name, sampleData(100, 1), {}}}, KermitParams{.longMax = 500});
    EXPECT_EQ(take(startWith(peer, false, kFastLine), folder(), kermitOptions()), c.result);
    EXPECT_EQ(peer->outcome(), KermitOutcome::ErrorReceived);
    EXPECT_FALSE(peer->errorText().empty());
    if (c.exists) {
        EXPECT_EQ(readFile(path(c.name)), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, KermitRefusal,
                         ::testing::Values(Refusal{"Parent", "../out.bin", false, -8},
                                           Refusal{"Absolute", "/tmp/out.bin", false, -8},
                                           Refusal{"Exists", "here.bin", true, -3}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(KermitTest, BadOptionsAreRefused) {
    const int16_t handle =
        startWith(std::make_shared<KermitReceiverPeer>(KermitParams{}), false, kFastLine);
    EXPECT_EQ(take(handle, folder(), kermitOptions(SERIAL_CHECK_CRC, 19)), -7);
    EXPECT_EQ(take(handle, folder(), kermitOptions(SERIAL_CHECK_CRC, 9025)), -7);
    SerialTransferOptions sum12 =
        transferOptions(SERIAL_PROTOCOL_XMODEM, SERIAL_CHECK_KERMIT_SUM12);
    EXPECT_EQ(take(handle, path("x.bin"), sum12), -7);
}

}  // namespace
}  // namespace brisk::test
