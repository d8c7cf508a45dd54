// Ctrl-C (SIGINT) given to brisk while it works in real time on a simulated line: it
// presses the Cancel button of what is on the screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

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

TEST(Interrupt, WithNothingToCancelEndsTheProgram) {
    ChildProcess brisk({briskProgram(), "term", "sim:echo"});  // its input stays open
    ASSERT_TRUE(brisk.waitForError("terminal ready", 10s)) << brisk.err();
    brisk.signal(SIGINT);
    const ChildEnd end = brisk.wait(10s);
    EXPECT_FALSE(end.exited);
    EXPECT_EQ(end.signal, SIGINT);
}

}  // namespace
}  // namespace brisk::test
