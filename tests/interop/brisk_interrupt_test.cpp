// Ctrl-C (SIGINT) given to brisk while it works in real time on a simulated line: it
// presses the Cancel button of what is on the screen.
#include <gtest/gtest.h>
#include <signal.h>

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
    ASSERT_TRUE(brisk.waitForError("Ctrl-] leaves", 10s)) << brisk.err();
    brisk.signal(SIGINT);
    const ChildEnd end = brisk.wait(10s);
    EXPECT_FALSE(end.exited);
    EXPECT_EQ(end.signal, SIGINT);
}

}  // namespace
}  // namespace brisk::test
