// Ctrl-C (SIGINT) given to brisk while it works in real time on a simulated line: it
// presses the Cancel button of what is on the screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;

TEST(Interrupt, CancelsATransfer) {
    ScratchDir dir;
    const std::string file = dir.write("data.bin", std::string(1000, 'x'));
    // Nothing invites on an echo line: the sender would wait a minute.
    ChildProcess brisk({briskProgram(), "send", "sim:echo", file});
    ASSERT_TRUE(brisk.waitForError("XMODEM Transmit", 10s)) << brisk.err();
    brisk.signal(SIGINT);
    const ChildEnd end = brisk.wait(10s);
    EXPECT_TRUE(end.exited) << end.signal;
    EXPECT_EQ(end.status, 14);
    EXPECT_NE(brisk.out().find("result -4: cancelled"), std::string::npos) << brisk.out();
}

TEST(Interrupt, CancelsAReceiveLeavingTheOldFileAndNoPartialFile) {
    ScratchDir dir;
    const std::string target = dir.write("keep.txt", "the file that was there\n");
    ChildProcess brisk({briskProgram(), "receive", "sim:echo", target, "--force"});
    ASSERT_TRUE(brisk.waitForError("XMODEM Receive", 10s)) << brisk.err();
    brisk.signal(SIGINT);
    const ChildEnd end = brisk.wait(10s);
    EXPECT_EQ(end.status, 14) << brisk.err();
    EXPECT_EQ(dir.read("keep.txt"), "the file that was there\n");
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.file(""))) {
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no partial or temporary file";
}

TEST(Interrupt, AsksBeforeStoppingADialAndWithoutATerminalTheAnswerIsYes) {
    ChildProcess brisk({briskProgram(), "dial", "sim:modem,answer=none", "ATDT1"});
    ASSERT_TRUE(brisk.waitForError("Dialing ATDT1 on COM1", 15s)) << brisk.err();
    brisk.signal(SIGINT);
    const ChildEnd end = brisk.wait(10s);
    EXPECT_EQ(end.status, 10);
    EXPECT_NE(brisk.err().find("Do you want to interrupt the system? [y/n] y"), std::string::npos)
        << brisk.err();
}

TEST(Interrupt, EndsATermSessionInOrderWith130) {
    ChildProcess brisk({briskProgram(), "term", "sim:echo"});  // its input stays open
    ASSERT_TRUE(brisk.waitForError("terminal ready", 10s)) << brisk.err();
    brisk.signal(SIGINT);
    const ChildEnd end = brisk.wait(10s);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 130);
    EXPECT_NE(brisk.err().find("brisk: ended by SIGINT\n"), std::string::npos) << brisk.err();
}

// SIGTERM, SIGHUP and SIGQUIT cancel a receive: no temporary file is left (or what arrived
// is kept as FILE.part under --keep-partial), and brisk ends with 128 + n.
TEST(EndSignals, EndAReceiveInOrder) {
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
        for (const bool keep : {false, true}) {
            ScratchDir dir;
            std::vector<std::string> argv = {briskProgram(), "receive", "sim:echo", dir.file("new.bin")};
            if (keep) argv.push_back("--keep-partial");
            ChildProcess brisk(argv);
            ASSERT_TRUE(brisk.waitForError("XMODEM Receive", 10s)) << brisk.err();
            brisk.signal(signal);
            const ChildEnd end = brisk.wait(10s);
            EXPECT_TRUE(end.exited) << signal;
            EXPECT_EQ(end.status, 128 + signal) << brisk.err();
            EXPECT_NE(brisk.err().find(std::string("brisk: ended by SIG") + sigabbrev_np(signal)),
                      std::string::npos)
                << brisk.err();
            std::vector<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(dir.file(""))) {
                left.push_back(entry.path().filename().string());
            }
            EXPECT_EQ(left, keep ? std::vector<std::string>{"new.bin.part"} : std::vector<std::string>{})
                << signal;
        }
    }
}

}  // namespace
}  // namespace brisk::test
