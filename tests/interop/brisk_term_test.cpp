// brisk term between a user's terminal and a line, both pseudo-terminals, in real time.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/pseudo_terminal.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;

TEST(Term, KeysGoOutRawArrivalsComeInAndCtrlBracketQLeaves) {
    PseudoTerminal user;
    PseudoTerminal line;
    termios cooked{};
    tcgetattr(user.slave(), &cooked);
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    tcsetattr(user.slave(), TCSANOW, &cooked);

    ChildOptions onTerminal;
    onTerminal.stdinFd = onTerminal.stdoutFd = onTerminal.stderrFd = user.slave();
    onTerminal.newSession = true;
    ChildProcess brisk({briskProgram(), "term", line.path(), "-b", "19200"}, onTerminal);
    ASSERT_NE(user.read(10s, "terminal ready").find("terminal ready"), std::string::npos)
        << user.heard();

    user.write("hi\x03");  // Ctrl-C is a key like any other here
    EXPECT_EQ(line.read(5s, "hi\x03"), "hi\x03");
    line.write("from the line\n");
    EXPECT_NE(user.read(5s, "from the line").find("from the line"), std::string::npos)
        << user.heard();

    user.write("\x1Dq");
    const ChildEnd end = brisk.wait(5s);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0);
    termios after{};
    tcgetattr(user.slave(), &after);
    EXPECT_NE(after.c_lflag & ICANON, 0u) << "the terminal is given back as it was";
}

}  // namespace
}  // namespace brisk::test
