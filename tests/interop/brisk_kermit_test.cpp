// brisk send to C-Kermit's receive and brisk receive from its send, over a socat
// pseudo-terminal, in real time: one file of each size edge, several files, C-Kermit's
// short packets, a window of 1 and its longest packets, and the file's time carried over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/pattern.h"
#include "support/peer_transfer.h"
#include "support/scratch_dir.h"
#include "support/socat_peer.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;

ChildRun brisk(const std::vector<std::string>& args) { return runBrisk(args, 120s); }

// C-Kermit as the far end, in binary mode (-i), without an init file (-Y). The socat
// options after the command give it a terminal of its own, as it wants for its line.
std::string kermit(const std::string& arguments) {
    return "kermit -Y -q -i " + arguments + ",pty,raw,echo=0,setsid,ctty";
}

struct Case {
    const char* label;
    size_t size;
    const char* options;  // C-Kermit's own: -e packet length, -v window
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }

const auto kCases =
    ::testing::Values(Case{"Empty", 0, ""}, Case{"OneByte", 1, ""}, Case{"Default", 300000, ""},
                      Case{"ShortPackets", 20000, "-e 94"}, Case{"WindowOfOne", 100000, "-v 1"},
                      Case{"LongestPackets", 300000, "-e 9024 -v 31"});

class SendToKermit : public ::testing::TestWithParam<Case> {};

TEST_P(SendToKermit, TheFileArrivesWhole) {
    ScratchDir dir;
    const std::string data = pattern(GetParam().size, 1);
    const std::string file = dir.write("in.bin", data);
    std::filesystem::create_directory(dir.file("out"));
    SocatPeer peer(dir.file("line"), kermit(std::string(GetParam().options) + " -r"),
                   dir.file("out"));
    ASSERT_TRUE(peer.started()) << "socat made no pseudo-terminal";
    const ChildRun run = brisk({"send", "--protocol", "kermit", peer.line(), file});
    expectDone(run, peer, "kermit");
    EXPECT_NE(run.out.find("result 1: file sent"), std::string::npos) << run.out;
    EXPECT_EQ(dir.read("out/in.bin"), data);
}

INSTANTIATE_TEST_SUITE_P(Files, SendToKermit, kCases,
                         [](const auto& info) { return std::string(info.param.label); });

class ReceiveFromKermit : public ::testing::TestWithParam<Case> {};

// C-Kermit sends file names in upper case; a name already so goes as it is.
TEST_P(ReceiveFromKermit, TheFileArrivesWithItsTime) {
    ScratchDir dir;
    const std::string data = pattern(GetParam().size, 2);
    dir.write("DATA.BIN", data);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1577934245, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("DATA.BIN").c_str(), times, 0), 0);
    std::filesystem::create_directory(dir.file("out"));
    SocatPeer peer(dir.file("line"), kermit(std::string(GetParam().options) + " -s DATA.BIN"),
                   dir.file(""));
    ASSERT_TRUE(peer.started()) << "socat made no pseudo-terminal";
    const ChildRun run = brisk({"receive", "--protocol", "kermit", peer.line(), dir.file("out")});
    expectDone(run, peer, "kermit");
    EXPECT_NE(run.out.find("result 1: file received"), std::string::npos) << run.out;
    EXPECT_EQ(dir.read("out/DATA.BIN"), data);
    struct stat info {};
    ASSERT_EQ(stat(dir.file("out/DATA.BIN").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1577934245);
}

INSTANTIATE_TEST_SUITE_P(Files, ReceiveFromKermit, kCases,
                         [](const auto& info) { return std::string(info.param.label); });

TEST(KermitBatch, SeveralFilesEachWay) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("there"));
    std::filesystem::create_directory(dir.file("back"));
    const std::vector<std::string> names{"A.BIN", "B.BIN", "C.BIN"};
    std::vector<std::string> paths;
    for (size_t i = 0; i < names.size(); ++i) {
        paths.push_back(dir.write(names[i], pattern(i * 7000, static_cast<unsigned>(i))));
    }
    {
        SocatPeer peer(dir.file("line"), kermit("-r"), dir.file("there"));
        ASSERT_TRUE(peer.started());
        std::vector<std::string> args{"send", "--protocol", "kermit", peer.line()};
        args.insert(args.end(), paths.begin(), paths.end());
        const ChildRun run = brisk(args);
        EXPECT_TRUE(run.end.exited && run.end.status == 0) << run.out << run.err;
        EXPECT_TRUE(peer.finish(20s).exited);
    }
    {
        SocatPeer peer(dir.file("line2"), kermit("-s A.BIN B.BIN C.BIN"), dir.file(""));
        ASSERT_TRUE(peer.started());
        const ChildRun run =
            brisk({"receive", "--protocol", "kermit", peer.line(), dir.file("back")});
        EXPECT_TRUE(run.end.exited && run.end.status == 0) << run.out << run.err;
        EXPECT_TRUE(peer.finish(20s).exited);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        // C-Kermit's receive takes an upper-case name to lower case.
        std::string lower = names[i];
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(dir.read("there/" + lower), pattern(i * 7000, static_cast<unsigned>(i))) << lower;
        EXPECT_EQ(dir.read("back/" + names[i]), pattern(i * 7000, static_cast<unsigned>(i)))
            << names[i];
    }
}

}  // namespace
}  // namespace brisk::test
