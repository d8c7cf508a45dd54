// brisk dial against a program on a pseudo-terminal that answers AT commands as a Hayes
// modem does, in real time.
#include <gtest/gtest.h>

#include <string>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/modem_answerer.h"
#include "support/pseudo_terminal.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;

struct Case {
    std::string answer;
    int status;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.answer; }

class DialModem : public ::testing::TestWithParam<Case> {};

TEST_P(DialModem, ExitStatusFollowsTheAnswer) {
    PseudoTerminal line;
    ChildProcess brisk({briskProgram(), "dial", line.path(), "ATDT5551234", "-b", "9600"});
    const ChildEnd end = answerAsModem(line, brisk, GetParam().answer);
    EXPECT_TRUE(end.exited) << brisk.err();
    EXPECT_EQ(end.status, GetParam().status) << brisk.out() << brisk.err();
    EXPECT_NE(brisk.out().find("modem: " + GetParam().answer), std::string::npos) << brisk.out();
    EXPECT_NE(line.heard().find("AT\rATDT5551234\r"), std::string::npos) << line.heard();
}

INSTANTIATE_TEST_SUITE_P(Answers, DialModem,
                         ::testing::Values(Case{"CONNECT 9600", 0}, Case{"BUSY", 10},
                                           Case{"NO CARRIER", 10}),
                         [](const auto& info) {
                             std::string name = info.param.answer;
                             for (char& c : name) c = c == ' ' ? '_' : c;
                             return name;
                         });

}  // namespace
}  // namespace brisk::test
