// brisk term between a user's terminal and a line, both pseudo-terminals, in real time.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/pseudo_terminal.h"
#include "support/user_terminal.h"
#include "tty_speed_probe.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;

TEST(Term, KeysGoOutRawArrivalsComeInAndCtrlBracketQLeaves) {
    PseudoTerminal line;
    UserTerminal at({"term", line.path(), "-b", "19200"});
    PseudoTerminal& user = at.user;
    ASSERT_NE(user.read(10s, "terminal ready").find("terminal ready"), std::string::npos)
        << user.heard();

    user.write("hi\x03");  // Ctrl-C is a key like any other here
    EXPECT_EQ(line.read(5s, "hi\x03"), "hi\x03");
    line.write("from the line\n");
    EXPECT_NE(user.read(5s, "from the line").find("from the line"), std::string::npos)
        << user.heard();

    user.write("\x1Dq");
    const ChildEnd end = at.brisk->wait(5s);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0);
    EXPECT_TRUE(at.cooked()) << "the terminal is given back as it was";
}

// A map on what is typed, a rate changed by the escape command as the far end's termios
// shows it, and the far end closed: status 5 and brisk's message within a second.
TEST(Term, OutputMapRateCommandAndTheFarEndClosing) {
    PseudoTerminal user;
    auto line = std::make_unique<PseudoTerminal>();
    const std::string device = line->path();
    ChildOptions options = onTerminal(user.slave());
    options.stderrFd = -1;  // brisk's messages come to the test
    ChildProcess brisk({briskProgram(), "term", device, "-b", "9600", "--omap", "crlf"},
                       options);
    ASSERT_TRUE(brisk.waitForError("terminal ready", 10s)) << brisk.err();
    EXPECT_EQ(ttyOutputSpeed(line->master()), 9600u);

    user.write("ab\r");
    EXPECT_EQ(line->read(5s, "ab\n"), "ab\n") << "crlf: the typed CR goes out as LF";

    line->write("x\ny\r\n");
    EXPECT_EQ(user.read(5s, "y\r\n"), "x\ny\r\n") << "arrivals reach the screen as they came";

    user.write("\x1D" "B57600\r");
    ASSERT_TRUE(brisk.waitForError("line 57600", 5s)) << brisk.err();
    EXPECT_EQ(ttyOutputSpeed(line->master()), 57600u);
    user.write("x");
    EXPECT_EQ(line->read(5s, "x"), "x") << "the session goes on at the new rate";

    const auto closed = std::chrono::steady_clock::now();
    line.reset();
    const ChildEnd end = brisk.wait(5s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - closed);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 5) << brisk.err();
    EXPECT_LT(took.count(), 1000) << "ended " << took.count() << " ms after the close";
    EXPECT_NE(brisk.err().find("brisk: " + device + ": the line was lost"), std::string::npos)
        << brisk.err();
}

}  // namespace
}  // namespace brisk::test
