// A question of the library asked on the user's terminal (a pseudo-terminal that is brisk's
// controlling terminal): one key answers it, nothing typed is echoed or left for the shell,
// and the countdown does not draw over the question while it is up.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <string>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/pseudo_terminal.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;

const std::string kQuestion = "Brisklane: Do you want to interrupt the system? [y/n] ";

TEST(Question, OneKeyAnswersItWithoutEchoAndTheCountdownWaits) {
    PseudoTerminal user;
    termios cooked{};
    tcgetattr(user.slave(), &cooked);
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_cc[VINTR] = 0x03;
    tcsetattr(user.slave(), TCSANOW, &cooked);
    ChildProcess brisk({briskProgram(), "dial", "sim:modem,answer=none", "ATDT1"},
                       onTerminal(user.slave()));
    ASSERT_NE(user.read(15s, "89 s remaining").find("89 s remaining"), std::string::npos)
        << user.heard();

    user.write("\x03");  // Ctrl-C: the terminal makes it SIGINT, which presses Cancel
    ASSERT_NE(user.read(5s, kQuestion).find(kQuestion), std::string::npos) << user.heard();
    const std::string whileAsked = user.read(2500ms);
    EXPECT_EQ(whileAsked.find("remaining"), std::string::npos) << "drawn over the question";
    user.write("x");  // no answer: ignored, not echoed
    user.write("n");  // no Enter
    const std::string afterNo = user.read(3s, "remaining");
    EXPECT_EQ(afterNo.rfind("n\r\n", 0), 0u) << afterNo;
    EXPECT_EQ(afterNo.find('x'), std::string::npos) << afterNo;
    EXPECT_NE(afterNo.find(" s remaining"), std::string::npos) << "the dial goes on";

    user.write("\x03");
    ASSERT_NE(user.read(5s, kQuestion).find(kQuestion), std::string::npos) << user.heard();
    user.write("yls\n");  // what follows the answer must not reach the shell
    const ChildEnd end = brisk.wait(10s);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 10);
    EXPECT_NE(user.read(1s).find("result 0: no connection"), std::string::npos) << user.heard();
    int waiting = -1;
    ASSERT_EQ(ioctl(user.slave(), FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 0) << "typed bytes left for the shell";
    termios after{};
    tcgetattr(user.slave(), &after);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

}  // namespace
}  // namespace brisk::test
