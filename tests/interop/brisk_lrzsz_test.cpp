// brisk send to lrzsz's rx and brisk receive from its sx, over a socat pseudo-terminal
// pair, in real time; and a peer that never answers.
#include <gtest/gtest.h>

#include <string>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/pattern.h"
#include "support/peer_transfer.h"
#include "support/pseudo_terminal.h"
#include "support/scratch_dir.h"
#include "support/socat_peer.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;

std::string padded(const std::string& data, const std::string& fill) {
    std::string out = data;
    if (out.size() % 128 != 0) out += fill.substr(0, 128 - out.size() % 128);
    return out;
}

ChildRun brisk(const std::vector<std::string>& args, std::chrono::seconds limit = 150s) {
    return runBrisk(args, limit);
}

struct Case {
    size_t size;
    bool crc;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::to_string(info.param.size) + (info.param.crc ? "_crc" : "_checksum");
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << caseName(::testing::TestParamInfo<Case>(c, 0));
}

const auto kCases = ::testing::Values(
    Case{0, true}, Case{1, true}, Case{128, true}, Case{129, true}, Case{100000, true},
    Case{0, false}, Case{1, false}, Case{128, false}, Case{129, false}, Case{100000, false});

class SendToRx : public ::testing::TestWithParam<Case> {};

TEST_P(SendToRx, FileArrivesWithTheLastBlocksFill) {
    ScratchDir dir;
    const std::string data = pattern(GetParam().size);
    const std::string file = dir.write("in.bin", data);
    // rx -c invites with C and never falls back; plain rx invites with NAK (checksum).
    SocatPeer rx(dir.file("line"), GetParam().crc ? "rx -c out.bin" : "rx out.bin", dir.file(""));
    EXPECT_TRUE(rx.started()) << "socat made no pseudo-terminal";
    const ChildRun run = brisk({"send", rx.line(), file});
    expectDone(run, rx, "rx");
    EXPECT_NE(run.out.find("result 1: file sent"), std::string::npos) << run.out;
    EXPECT_EQ(dir.read("out.bin"), padded(data, "\x1A" + std::string(127, '\0')));
}

INSTANTIATE_TEST_SUITE_P(Files, SendToRx, kCases, caseName);

class ReceiveFromSx : public ::testing::TestWithParam<Case> {};

TEST_P(ReceiveFromSx, FileKeepsTheFillOfTheLastBlock) {
    ScratchDir dir;
    const std::string data = pattern(GetParam().size);
    dir.write("in.bin", data);
    // sx takes the first C and sends CRC blocks; with the Cs kept from it, it answers the
    // third invitation, a NAK, with checksum blocks.
    SocatPeer sx(dir.file("line"), GetParam().crc ? "sx in.bin" : "stdbuf -o0 tr -d C | sx in.bin",
                 dir.file(""));
    EXPECT_TRUE(sx.started()) << "socat made no pseudo-terminal";
    const ChildRun run = brisk({"receive", sx.line(), dir.file("out.bin")});
    EXPECT_TRUE(run.end.exited && run.end.status == 0) << run.out << run.err;
    EXPECT_NE(run.out.find("result 1: file received"), std::string::npos) << run.out;
    EXPECT_EQ(dir.read("out.bin"), padded(data, std::string(128, '\x1A')));
}

INSTANTIATE_TEST_SUITE_P(Files, ReceiveFromSx, kCases, caseName);

// sx -k sends 1024-byte blocks unasked: brisk receive in plain XMODEM takes them.
TEST(ReceiveFromSx, OneKilobyteBlocksInPlainXmodem) {
    for (const size_t size : {size_t{5000}, size_t{100000}}) {
        SCOPED_TRACE(size);
        ScratchDir dir;
        const std::string data = pattern(size);
        dir.write("in.bin", data);
        SocatPeer sx(dir.file("line"), "sx -k in.bin", dir.file(""));
        EXPECT_TRUE(sx.started()) << "socat made no pseudo-terminal";
        const ChildRun run = brisk({"receive", "--protocol", "xmodem", sx.line(), dir.file("out.bin")});
        EXPECT_TRUE(run.end.exited && run.end.status == 0) << run.out << run.err;
        EXPECT_EQ(dir.read("out.bin"), padded(data, std::string(128, '\x1A')));
    }
}

// A console's text before the transfer: 1 KB of a boot loader's banner on the line before
// the peer starts, in both directions.
std::string banner() {
    const std::string line = "## Ready for binary (ymodem) download to 0x41000000 at 115200 bps...\r\n";
    std::string text;
    while (text.size() < 1024) text += line;
    return text.substr(0, 1024);
}

TEST(ConsoleBanner, SendAfterABannerOfOneKilobyte) {
    ScratchDir dir;
    const std::string data = pattern(5000);
    const std::string file = dir.write("in.bin", data);
    dir.write("banner.txt", banner());
    SocatPeer rx(dir.file("line"), "cat banner.txt; exec rx -c out.bin", dir.file(""));
    EXPECT_TRUE(rx.started()) << "socat made no pseudo-terminal";
    const ChildRun run = brisk({"send", rx.line(), file});
    expectDone(run, rx, "rx");
    EXPECT_EQ(dir.read("out.bin"), padded(data, "\x1A" + std::string(127, '\0')));
}

TEST(ConsoleBanner, ReceiveAfterABannerOfOneKilobyte) {
    ScratchDir dir;
    const std::string data = pattern(5000);
    dir.write("in.bin", data);
    dir.write("banner.txt", banner());
    SocatPeer sx(dir.file("line"), "cat banner.txt; exec sx -k in.bin", dir.file(""));
    EXPECT_TRUE(sx.started()) << "socat made no pseudo-terminal";
    const ChildRun run = brisk({"receive", sx.line(), dir.file("out.bin")});
    EXPECT_TRUE(run.end.exited && run.end.status == 0) << run.out << run.err;
    EXPECT_EQ(dir.read("out.bin"), padded(data, std::string(128, '\x1A')));
}

TEST(SilentPeer, ReceiveEndsWithTheTimeOutStatus) {
    PseudoTerminal line;  // nothing ever answers on it
    ScratchDir dir;
    const auto started = std::chrono::steady_clock::now();
    const ChildRun run = brisk({"receive", line.path(), dir.file("out.bin")}, 90s);
    EXPECT_TRUE(run.end.exited) << "still running after 90 s";
    EXPECT_EQ(run.end.status, 16) << run.out << run.err;
    EXPECT_NE(run.out.find("result -6: time-out"), std::string::npos) << run.out;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 70s);
    // Invitations every 4 s for the start's 60 s: C for CRC twice, then NAK for checksum.
    EXPECT_EQ(line.read(100ms), "CC" + std::string(13, '\x15'));
}

}  // namespace
}  // namespace brisk::test
