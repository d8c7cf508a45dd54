// brisk send and brisk receive with --protocol zmodem against lrzsz's rz and sz over socat
// pseudo-terminals, in real time: sizes, escape-all both ways, several files with their
// times, a far end started late, crash recovery (--resume with rz -r and sz -r), the hint
// a plain receive gives when sz starts, and ZMODEM through ser2net over RFC 2217.
#include <gtest/gtest.h>

#include <string>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/file_times.h"
#include "support/peer_transfer.h"
#include "support/scratch_dir.h"
#include "support/ser2net_server.h"
#include "support/socat_peer.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;

std::string pattern(size_t size, unsigned seed) {
    std::string data(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = static_cast<char>(x >> 24);
    }
    return data;
}

ChildRun brisk(const std::vector<std::string>& args, std::chrono::seconds limit = 90s) {
    return runBrisk(args, limit);
}

struct Case {
    const char* name;
    size_t size;
    bool escapeAll;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
const Case kCases[] = {{"Empty", 0, false},      {"OneByte", 1, false},     {"Odd", 4097, false},
                       {"Large", 300000, false}, {"EscapeAll", 70000, true}};

class ZmodemToRz : public ::testing::TestWithParam<Case> {};

TEST_P(ZmodemToRz, FileArrivesWithItsTime) {
    ScratchDir dir;
    const std::string data = pattern(GetParam().size, 1);
    const std::string file = dir.write("img.bin", data);
    setModified(file, 1650000000);
    std::filesystem::create_directory(dir.file("in"));
    SocatPeer rz(dir.file("line"), std::string("cd in && rz -q") + (GetParam().escapeAll ? " -e" : ""), dir.file(""));
    ASSERT_TRUE(rz.started());
    std::vector<std::string> args = {"send", "--protocol", "zmodem", rz.line(), file};
    if (GetParam().escapeAll) args.push_back("--escape-all");
    const ChildRun run = brisk(args);
    expectDone(run, rz, "rz");
    EXPECT_NE(run.out.find("result 1: file sent"), std::string::npos) << run.out;
    EXPECT_EQ(dir.read("in/img.bin"), data);
    EXPECT_EQ(modifiedTime(dir.file("in/img.bin")), 1650000000);
}

INSTANTIATE_TEST_SUITE_P(Files, ZmodemToRz, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ZmodemFromSz : public ::testing::TestWithParam<Case> {};

TEST_P(ZmodemFromSz, FileArrivesWithItsTime) {
    ScratchDir dir;
    const std::string data = pattern(GetParam().size, 2);
    setModified(dir.write("img.bin", data), 1640000000);
    std::filesystem::create_directory(dir.file("in"));
    SocatPeer sz(dir.file("line"), std::string("sz -q") + (GetParam().escapeAll ? " -e" : "") + " img.bin",
                 dir.file(""));
    ASSERT_TRUE(sz.started());
    std::vector<std::string> args = {"receive", "--protocol", "zmodem", sz.line(), dir.file("in")};
    if (GetParam().escapeAll) args.push_back("--escape-all");
    const ChildRun run = brisk(args);
    expectDone(run, sz, "sz");
    EXPECT_EQ(dir.read("in/img.bin"), data);
    EXPECT_EQ(modifiedTime(dir.file("in/img.bin")), 1640000000);
}

INSTANTIATE_TEST_SUITE_P(Files, ZmodemFromSz, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZmodemLrzsz, SeveralFilesBothWays) {
    ScratchDir dir;
    const std::string a = pattern(50000, 3), b = "short\n", c;
    dir.write("a.bin", a);
    dir.write("b.txt", b);
    dir.write("c.empty", c);
    std::filesystem::create_directory(dir.file("in"));
    SocatPeer sz(dir.file("line"), "sz -q a.bin b.txt c.empty", dir.file(""));
    ASSERT_TRUE(sz.started());
    const ChildRun received = brisk({"receive", "--protocol", "zmodem", sz.line(), dir.file("in")});
    EXPECT_TRUE(received.end.exited && received.end.status == 0) << received.out << received.err;
    EXPECT_TRUE(sz.finish(20s).exited);
    EXPECT_EQ(dir.read("in/a.bin"), a);
    EXPECT_EQ(dir.read("in/b.txt"), b);
    EXPECT_TRUE(std::filesystem::exists(dir.file("in/c.empty")));

    std::filesystem::create_directory(dir.file("out"));
    SocatPeer rz(dir.file("line2"), "cd out && rz -q", dir.file(""));
    ASSERT_TRUE(rz.started());
    const ChildRun sent = brisk({"send", "--protocol", "zmodem", rz.line(), dir.file("a.bin"), dir.file("b.txt"),
                                 dir.file("c.empty")});
    EXPECT_TRUE(sent.end.exited && sent.end.status == 0) << sent.out << sent.err;
    EXPECT_TRUE(rz.finish(20s).exited);
    EXPECT_EQ(dir.read("out/a.bin"), a);
    EXPECT_EQ(dir.read("out/b.txt"), b);
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/c.empty")));
}

// A long stream keeps going while the pseudo-terminal takes it: a write that finds the
// queue full waits only while it stays full, never for a change after it has drained
// (that wait lasted the 5 s a stalled write is given, several times in 8 MB).
TEST(ZmodemLrzsz, ALongSendNeverWaitsOnADrainedQueue) {
    ScratchDir dir;
    const std::string data = pattern(8 * 1024 * 1024, 7);
    const std::string file = dir.write("long.bin", data);
    std::filesystem::create_directory(dir.file("in"));
    SocatPeer rz(dir.file("line"), "cd in && rz -q", dir.file(""));
    ASSERT_TRUE(rz.started());
    const auto start = std::chrono::steady_clock::now();
    const ChildRun run = brisk({"send", "--protocol", "zmodem", rz.line(), file});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(run.end.exited && run.end.status == 0) << run.out << run.err;
    EXPECT_LT(took, 4s);
    EXPECT_TRUE(rz.finish(20s).exited);
    EXPECT_EQ(dir.read("in/long.bin"), data);
}

// How often brisk's trace (category transfer) shows a header of `type` going out.
size_t headersSent(const std::string& trace, int type) {
    const std::string line = "ZMODEM sent header " + std::to_string(type) + " ";
    size_t count = 0;
    for (size_t at = trace.find(line); at != std::string::npos; at = trace.find(line, at + 1)) ++count;
    return count;
}

// rz and sz started after brisk, as at a shell: what brisk said meanwhile waits in their
// input, so rz answers with two ZRINITs and sz finds a ZRINIT sent long before its
// ZRQINIT. The offer goes once and the data starts once, with no ZRPOS to start it again.
TEST(ZmodemLrzsz, AFarEndStartedLateIsAnsweredOnce) {
    ScratchDir dir;
    const std::string data = pattern(200000, 6);
    dir.write("late.bin", data);
    std::filesystem::create_directory(dir.file("in"));
    std::filesystem::create_directory(dir.file("out"));
    ChildOptions traced;
    traced.environment = {"BRISK_TRACE=" + dir.file("trace.log") + ":transfer"};

    SocatPeer rz(dir.file("line"), "sleep 1.5; cd out && rz -q", dir.file(""));
    ASSERT_TRUE(rz.started());
    ChildRun run = runChild({briskProgram(), "send", "--protocol", "zmodem", rz.line(), dir.file("late.bin")}, {},
                            90s, traced);
    EXPECT_TRUE(run.end.exited && run.end.status == 0) << run.out << run.err;
    EXPECT_TRUE(rz.finish(20s).exited);
    EXPECT_EQ(dir.read("out/late.bin"), data);
    const std::string sent = dir.read("trace.log");
    EXPECT_EQ(headersSent(sent, 4), 1u) << "ZFILE";
    EXPECT_EQ(headersSent(sent, 10), 1u) << "ZDATA";

    std::filesystem::remove(dir.file("trace.log"));
    SocatPeer sz(dir.file("line2"), "sleep 1.5; sz -q late.bin", dir.file(""));
    ASSERT_TRUE(sz.started());
    run = runChild({briskProgram(), "receive", "--protocol", "zmodem", sz.line(), dir.file("in")}, {}, 90s, traced);
    EXPECT_TRUE(run.end.exited && run.end.status == 0) << run.out << run.err;
    EXPECT_TRUE(sz.finish(20s).exited);
    EXPECT_EQ(dir.read("in/late.bin"), data);
    EXPECT_EQ(headersSent(dir.read("trace.log"), 9), 1u) << "ZRPOS";
}

// Resumed: the held part kept (rz may go back to a block boundary within it), then the
// rest of the file.
::testing::AssertionResult resumed(const std::string& got, const std::string& held, const std::string& data) {
    const size_t kept = got.find_first_not_of('H');
    if (got.size() != data.size()) return ::testing::AssertionFailure() << "size " << got.size();
    if (kept == std::string::npos || kept == 0 || kept > held.size()) {
        return ::testing::AssertionFailure() << "held part not kept: " << kept;
    }
    if (got.compare(kept, std::string::npos, data, kept, std::string::npos) != 0) {
        return ::testing::AssertionFailure() << "rest differs after " << kept;
    }
    return ::testing::AssertionSuccess();
}

// A file held in part at the receiving end is continued from its length: brisk send
// --resume to rz -r, and sz -r to brisk receive --resume. The held part is marked, so that
// a transfer from the start would show.
TEST(ZmodemLrzsz, ResumeContinuesAPartialFileBothWays) {
    ScratchDir dir;
    const std::string data = pattern(200000, 4);
    const std::string held = std::string(80000, 'H');
    dir.write("r.bin", data);
    std::filesystem::create_directory(dir.file("out"));
    dir.write("out/r.bin", held);
    SocatPeer rz(dir.file("line"), "cd out && rz -q -r", dir.file(""));
    ASSERT_TRUE(rz.started());
    const ChildRun sent = brisk({"send", "--protocol", "zmodem", "--resume", rz.line(), dir.file("r.bin")});
    EXPECT_TRUE(sent.end.exited && sent.end.status == 0) << sent.out << sent.err;
    EXPECT_TRUE(rz.finish(20s).exited);
    EXPECT_TRUE(resumed(dir.read("out/r.bin"), held, data));

    std::filesystem::create_directory(dir.file("in"));
    dir.write("in/r.bin", held);
    SocatPeer sz(dir.file("line2"), "sz -q -r r.bin", dir.file(""));
    ASSERT_TRUE(sz.started());
    const ChildRun received = brisk({"receive", "--protocol", "zmodem", "--resume", sz.line(), dir.file("in")});
    EXPECT_TRUE(received.end.exited && received.end.status == 0) << received.out << received.err;
    EXPECT_TRUE(sz.finish(20s).exited);
    EXPECT_EQ(dir.read("in/r.bin"), held + data.substr(held.size()));  // from its exact length
}

TEST(ZmodemLrzsz, APlainReceiveNamesTheZmodemSender) {
    ScratchDir dir;
    dir.write("z.bin", "zz");
    SocatPeer sz(dir.file("line"), "sz -q z.bin", dir.file(""));
    ASSERT_TRUE(sz.started());
    const ChildRun run = brisk({"receive", sz.line(), dir.file("out.bin")}, 60s);
    EXPECT_EQ(run.end.status, 16) << run.out << run.err;
    EXPECT_NE(run.err.find("the far end started a ZMODEM transfer; use --protocol zmodem"), std::string::npos)
        << run.err;
}

// brisk term sees sz start: with --zmodem-auto it receives into its folder, without it it
// says how to. The session's input is a pipe held open a few seconds.
TEST(ZmodemTerm, ASzStartIsReceivedOrOffered) {
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic);
        ScratchDir dir;
        const std::string data = pattern(60000, 6);
        dir.write("t.bin", data);
        std::filesystem::create_directory(dir.file("in"));
        SocatPeer sz(dir.file("line"), "sleep 0.5 && sz -q t.bin", dir.file(""));
        ASSERT_TRUE(sz.started());
        ChildOptions inFolder;
        inFolder.workingDirectory = dir.file("in");
        const ChildRun run = runChild({"/bin/sh", "-c", "sleep 4 | " + briskProgram() + " term " +
                                                        (automatic ? "--zmodem-auto " : "") + sz.line()},
                                      {}, 30s, inFolder);
        EXPECT_TRUE(run.end.exited) << run.err;
        if (automatic) {
            EXPECT_NE(run.err.find("result 1: file received"), std::string::npos) << run.err;
            EXPECT_EQ(dir.read("in/t.bin"), data);
        } else {
            EXPECT_NE(run.err.find("the far end started a ZMODEM transfer; --zmodem-auto receives it"),
                      std::string::npos) << run.err;
            EXPECT_FALSE(std::filesystem::exists(dir.file("in/t.bin")));
        }
    }
}

TEST(ZmodemSer2net, BothWaysThroughTheServer) {
    const std::string data = pattern(120000, 5);
    for (const bool sending : {true, false}) {
        SCOPED_TRACE(sending);
        ScratchDir dir;
        std::filesystem::create_directory(dir.file("in"));
        dir.write("z.bin", data);
        SocatPeer peer(dir.file("line"), sending ? "cd in && rz -q" : "sz -q z.bin", dir.file(""));
        ASSERT_TRUE(peer.started());
        Ser2netServer server(peer.line(), dir.file(""));
        ASSERT_TRUE(server.started());
        const ChildRun run =
            brisk(sending ? std::vector<std::string>{"send", "--protocol", "zmodem", server.route(), dir.file("z.bin")}
                          : std::vector<std::string>{"receive", "--protocol", "zmodem", server.route(), dir.file("in")});
        EXPECT_TRUE(run.end.exited && run.end.status == 0) << run.out << run.err;
        EXPECT_TRUE(peer.finish(20s).exited);
        EXPECT_EQ(dir.read("in/z.bin"), data);
    }
}

}  // namespace
}  // namespace brisk::test
