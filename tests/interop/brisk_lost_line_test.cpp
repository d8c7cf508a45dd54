// The far end goes away under brisk send, receive and dial, in real time: socat killed under
// lrzsz, a pseudo-terminal closed under a modem dial. brisk names the cause and ends within
// 2 s with its own status.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/pseudo_terminal.h"
#include "support/scratch_dir.h"
#include "support/socat_peer.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kExitLost = 5;

// Waits for brisk's end after the loss at `lostAt`; the end must come within 2 s of it.
void expectLostLineEnd(ChildProcess& brisk, const std::string& device, Clock::time_point lostAt) {
    const ChildEnd end = brisk.wait(10s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lostAt);
    EXPECT_TRUE(end.exited) << "still running 10 s after the loss\n" << brisk.err();
    EXPECT_EQ(end.status, kExitLost) << brisk.out() << brisk.err();
    EXPECT_NE(brisk.err().find("brisk: " + device + ": the line was lost"), std::string::npos)
        << brisk.err();
    EXPECT_LT(took.count(), 2000) << "ms from the loss to brisk's end";
}

struct TransferCase {
    const char* name;
    const char* command;  // brisk's
    const char* peer;     // the lrzsz program under socat
};

void PrintTo(const TransferCase& c, std::ostream* out) { *out << c.name; }

class FarEndKilled : public ::testing::TestWithParam<TransferCase> {};

TEST_P(FarEndKilled, MidTransferEndsWithTheLostLineStatus) {
    const TransferCase& c = GetParam();
    ScratchDir dir;
    // A pseudo-terminal carries some 100 KB a second whatever the rate: 8 MB take over a
    // minute, and the kill comes mid-transfer.
    const std::string file = dir.write("in.bin", std::string(8 << 20, 'x'));
    SocatPeer peer(dir.file("line"), c.peer, dir.file(""));
    ASSERT_TRUE(peer.started()) << "socat made no pseudo-terminal";
    ChildProcess brisk({briskProgram(), c.command, peer.line(),
                        std::string(c.command) == "send" ? file : dir.file("out.bin")});
    ASSERT_TRUE(brisk.waitForError("XMODEM", 10s)) << "no transfer began: " << brisk.err();
    ASSERT_TRUE(brisk.pump(1000)) << "brisk ended before the kill: " << brisk.out() << brisk.err();

    peer.finish(0ms);  // kills socat: the pseudo-terminal's far side closes
    expectLostLineEnd(brisk, peer.line(), Clock::now());
}

INSTANTIATE_TEST_SUITE_P(
    Lrzsz, FarEndKilled,
    ::testing::Values(TransferCase{"send", "send", "rx -c out.bin"},
                      TransferCase{"receive", "receive", "sx in.bin"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineClosed, MidDialEndsWithTheLostLineStatus) {
    auto line = std::make_unique<PseudoTerminal>();
    const std::string device = line->path();
    ChildProcess brisk({briskProgram(), "dial", device, "ATDT5551234"});
    // A modem that answers the probe and then, dialling, is pulled off the line.
    std::string command;
    const auto until = Clock::now() + 10s;
    while (line && brisk.pump(0) && Clock::now() < until) {
        for (char c : line->read(20ms)) {
            if (c == '\0') continue;  // the dial block is filled with zero bytes
            if (c != '\r') {
                command += c;
                continue;
            }
            if (command == "AT") line->write("\r\nOK\r\n");
            if (command.rfind("ATD", 0) == 0) break;
            command.clear();
        }
        if (command.rfind("ATD", 0) == 0) {
            brisk.pump(1500);  // well into the countdown
            line.reset();
        }
    }
    ASSERT_EQ(line, nullptr) << "the dial command never came";
    expectLostLineEnd(brisk, device, Clock::now());
}

}  // namespace
}  // namespace brisk::test
