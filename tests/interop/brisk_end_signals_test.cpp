// The end signals given to brisk dial and brisk demo while they run from a user's terminal:
// the dial is stopped as its Cancel stops it (the modem hung up), the terminal that the
// questions had in single-key mode is given back as it was, and brisk ends with 128 + n.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/user_terminal.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;

struct EndCase {
    std::string name;
    std::vector<std::string> args;  // the monitor log is added
    std::string waitFor;            // the signal comes once this is on the terminal
    int signal;
    bool hungUp;  // the monitor log tells of the dial stopped and the modem hung up
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class EndedBySignal : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndedBySignal, InOrderWithTheTerminalGivenBack) {
    const EndCase& c = GetParam();
    ScratchDir dir;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--monitor-log", dir.file("monitor.log")});
    UserTerminal at(args);
    ASSERT_NE(at.user.read(15s, c.waitFor).find(c.waitFor), std::string::npos) << at.user.heard();
    EXPECT_FALSE(at.cooked()) << "questions are answered by one key meanwhile";
    at.brisk->signal(c.signal);
    const ChildEnd end = at.brisk->wait(10s);
    EXPECT_TRUE(end.exited) << end.signal;
    EXPECT_EQ(end.status, 128 + c.signal) << at.user.heard();
    EXPECT_TRUE(at.cooked()) << "the terminal is given back as it was";
    const std::string name = std::string("brisk: ended by SIG") + sigabbrev_np(c.signal);
    EXPECT_NE(at.user.read(2s, name).find(name), std::string::npos) << at.user.heard();
    const std::string log = dir.read("monitor.log");
    EXPECT_EQ(log.find("Stopped by user!") != std::string::npos, c.hungUp) << log;
}

const std::vector<std::string> kLongDial = {"dial", "sim:modem,delay=60000", "ATDT5551234"};

INSTANTIATE_TEST_SUITE_P(
    Commands, EndedBySignal,
    ::testing::Values(EndCase{"DialTerm", kLongDial, "Dialing", SIGTERM, true},
                      EndCase{"DialHup", kLongDial, "Dialing", SIGHUP, true},
                      EndCase{"DialQuit", kLongDial, "Dialing", SIGQUIT, true},
                      EndCase{"DemoInItsDial", {"demo"}, "2. Dial", SIGTERM, true},
                      // The transfer is cancelled; the demo hangs up by its own call.
                      EndCase{"DemoInItsTransfer", {"demo"}, "4. Transfer", SIGHUP, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace brisk::test
