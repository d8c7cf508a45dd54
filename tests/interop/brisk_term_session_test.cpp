// brisk term as a user works it, with a pseudo-terminal as the user's controlling terminal:
// files sent and received from inside the session against lrzsz on the line, and the end
// signals giving the terminal back.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/pattern.h"
#include "support/pseudo_terminal.h"
#include "support/scratch_dir.h"
#include "support/ser2net_server.h"
#include "support/socat_peer.h"
#include "support/user_terminal.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;

// brisk term on `device`, the user's terminal its controlling terminal and all three
// streams, ready for keys.
struct UserAtTerm : UserTerminal {
    UserAtTerm(const std::string& device, std::vector<std::string> extra = {},
               const std::string& folder = {})
        : UserTerminal(termArguments(device, std::move(extra)), folder) {
        ready = user.read(10s, "terminal ready").find("terminal ready") != std::string::npos;
    }
    static std::vector<std::string> termArguments(const std::string& device,
                                                  std::vector<std::string> extra) {
        std::vector<std::string> args = {"term", device, "-b", "115200"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    bool ready = false;
};

struct SessionCase {
    std::string name;
    bool send;
    char key;              // the protocol's key when asked
    std::string peer;      // the lrzsz program on the line
    bool batch = false;    // received into a folder
};

void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }

class TransferInSession : public ::testing::TestWithParam<SessionCase> {};

TEST_P(TransferInSession, TheFileCrossesAndTheSessionGoesOn) {
    const SessionCase& c = GetParam();
    ScratchDir dir;
    const std::string data = pattern(30000);
    std::filesystem::create_directories(dir.file("peer"));
    std::filesystem::create_directories(dir.file("mine"));
    const std::string ours = c.send ? dir.write("mine/in.bin", data) : dir.file("mine/out.bin");
    if (!c.send) dir.write("peer/in.bin", data);
    // The peer stays on the line a moment after its transfer, so that the session can be
    // seen to go on.
    SocatPeer peer(dir.file("line"), c.peer + "; sleep 3", dir.file("peer"));
    ASSERT_TRUE(peer.started());
    UserAtTerm at(peer.line());
    ASSERT_TRUE(at.ready) << at.user.heard();

    at.user.write(std::string("\x1D") + (c.send ? "S" : "R"));
    ASSERT_NE(at.user.read(5s, "(Esc: none)").find("(Esc: none)"), std::string::npos)
        << at.user.heard();
    at.user.write(std::string(1, c.key));
    at.user.write((c.send || !c.batch ? ours : dir.file("mine")) + "\r");
    const auto start = std::chrono::steady_clock::now();
    at.user.read(60s, "result ");
    at.user.read(2s, "\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %zu bytes in %.2f s, %.0f B/s\n", c.name.c_str(), data.size(), seconds,
                data.size() / seconds);
    // The receiver's invitation, shown before the hand-over, starts a send at once: no wait
    // of the 10 s after which a receiver invites again.
    EXPECT_LT(seconds, 8.0) << at.user.heard();
    EXPECT_NE(at.user.heard().find(c.send ? "result 1: file sent" : "result 1: file received"),
              std::string::npos)
        << at.user.heard();
    at.user.write("\x1Dq");
    const ChildEnd end = at.brisk->wait(5s);
    EXPECT_TRUE(end.exited && end.status == 0) << at.user.heard();
    EXPECT_TRUE(peer.finish(20s).exited) << "the peer did not finish";
    if (c.send) {
        const std::string got = dir.read(c.batch ? "peer/in.bin" : "peer/out.bin");
        EXPECT_EQ(got.substr(0, data.size()), data);
    } else {
        const std::string got = dir.read(c.batch ? "mine/in.bin" : "mine/out.bin");
        EXPECT_EQ(got.substr(0, data.size()), data);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lrzsz, TransferInSession,
    ::testing::Values(SessionCase{"SendXmodem", true, 'x', "rx -c out.bin"},
                      SessionCase{"SendXmodem1k", true, 'k', "rx -c out.bin"},
                      SessionCase{"SendYmodem", true, 'y', "rb", true},
                      SessionCase{"ReceiveXmodem", false, 'x', "sx in.bin"},
                      SessionCase{"ReceiveXmodem1k", false, 'k', "sx -k in.bin"},
                      SessionCase{"ReceiveYmodem", false, 'y', "sb in.bin", true}),
    [](const auto& info) { return info.param.name; });

class EndSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndSignal, GivesTheTerminalBackAndEndsWith128PlusItsNumber) {
    PseudoTerminal line;
    UserAtTerm at(line.path());
    ASSERT_TRUE(at.ready) << at.user.heard();
    EXPECT_FALSE(at.cooked()) << "the session's terminal is raw";
    at.brisk->signal(GetParam());
    const ChildEnd end = at.brisk->wait(5s);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 128 + GetParam());
    EXPECT_TRUE(at.cooked()) << "the terminal is given back as it was";
    const std::string name = std::string("ended by SIG") + sigabbrev_np(GetParam());
    EXPECT_NE(at.user.read(2s, name).find(name), std::string::npos) << at.user.heard();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGINT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// --reconnect: the far end goes and comes back under the same name; the session says so,
// opens it again and goes on, and Ctrl-] q leaves.
TEST(Reconnect, APseudoTerminalRecreatedOnTheSameLink) {
    ScratchDir dir;
    auto first = std::make_unique<SocatPeer>(dir.file("line"), "sleep 1; printf one; sleep 1", dir.file(""));
    ASSERT_TRUE(first->started());
    UserAtTerm at(dir.file("line"), {"--reconnect"});
    ASSERT_TRUE(at.ready) << at.user.heard();
    at.user.read(5s, "one");
    at.user.read(5s, "waiting for it");
    EXPECT_NE(at.user.heard().find("one"), std::string::npos) << at.user.heard();
    EXPECT_NE(at.user.heard().find("the line was lost; waiting for it"), std::string::npos)
        << at.user.heard();
    first->finish(5s);
    first.reset();
    SocatPeer second(dir.file("line"), "sleep 1; printf two; sleep 20", dir.file(""));
    ASSERT_TRUE(second.started());
    at.user.read(10s, "the line is back");
    at.user.read(5s, "two");
    EXPECT_NE(at.user.heard().find("the line is back"), std::string::npos) << at.user.heard();
    EXPECT_NE(at.user.heard().find("two"), std::string::npos) << at.user.heard();
    at.user.write("\x1Dq");
    const ChildEnd end = at.brisk->wait(5s);
    EXPECT_TRUE(end.exited && end.status == 0) << at.user.heard();
}

TEST(Reconnect, ASerialServerRestarted) {
    ScratchDir dir;
    PseudoTerminal device;
    auto server = std::make_unique<Ser2netServer>(device.path(), dir.file(""),
                                                  Ser2netServer::Accepter::Raw);
    ASSERT_TRUE(server->started());
    const int port = server->port();
    UserAtTerm at(server->route(), {"--reconnect"});
    ASSERT_TRUE(at.ready) << at.user.heard();
    server->kill();
    server.reset();
    EXPECT_NE(at.user.read(5s, "waiting for it").find("the line was lost; waiting for it"),
              std::string::npos)
        << at.user.heard();
    Ser2netServer again(device.path(), dir.file(""), Ser2netServer::Accepter::Raw, true, 0, port);
    ASSERT_TRUE(again.started());
    EXPECT_NE(at.user.read(10s, "the line is back").find("the line is back"), std::string::npos)
        << at.user.heard();
    at.user.write("after");
    EXPECT_EQ(device.read(5s, "after"), "after");
    at.user.write("\x1Dq");
    const ChildEnd end = at.brisk->wait(5s);
    EXPECT_TRUE(end.exited && end.status == 0) << at.user.heard();
}

// A paste of 1 MB into a far end that echoes comes back whole: the session reads the echo
// while it sends. From a pipe to a file, every byte value among it.
TEST(Paste, OneMegabyteIntoAnEchoingFarEndComesBackWhole) {
    ScratchDir dir;
    SocatPeer echo(dir.file("line"), "cat", dir.file(""));
    ASSERT_TRUE(echo.started());
    const std::string data = pattern(1000000);
    const ChildRun run = runChild({briskProgram(), "term", echo.line(), "-b", "921600"}, data, 60s);
    EXPECT_EQ(run.end.status, 0) << run.err;
    EXPECT_EQ(run.out.size(), data.size()) << run.err;
    EXPECT_TRUE(run.out == data) << "the echo differs from what was pasted";
}

}  // namespace
}  // namespace brisk::test
