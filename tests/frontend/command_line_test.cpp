// The command line of brisk as a user meets it: help on every subcommand, and the options
// it refuses, each refused with status 2 and a word on what was wrong, before any port is
// touched.
#include <gtest/gtest.h>

#include "support/brisk_program.h"
#include "support/child_process.h"

namespace brisk::test {
namespace {

ChildRun brisk(const std::vector<std::string>& args) {
    return runBrisk(args, std::chrono::seconds(20));
}

struct HelpCase {
    std::string command;
    std::vector<std::string> mentions;
};

void PrintTo(const HelpCase& c, std::ostream* out) { *out << c.command; }

class Help : public ::testing::TestWithParam<HelpCase> {};

TEST_P(Help, IsShownWithStatusZero) {
    const HelpCase& c = GetParam();
    const ChildRun run = brisk({c.command, "--help"});
    ASSERT_TRUE(run.end.exited);
    EXPECT_EQ(run.end.status, 0);
    for (const std::string& word : c.mentions)
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

const std::vector<std::string> kLineOptions = {
    "--baud", "--databits", "--parity", "--stopbits", "--flow", "--queue", "--monitor", "DEVICE",
    "rfc2217://HOST:PORT", "tcp://HOST:PORT", "sim:sender,batch=FILE+FILE"};

std::vector<std::string> with(std::vector<std::string> words,
                              const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

INSTANTIATE_TEST_SUITE_P(
    EverySubcommand, Help,
    ::testing::Values(HelpCase{"demo", {"--baud", "--size", "Exit status"}},
                      HelpCase{"send", with(kLineOptions, {"FILE", "Exit status", "--protocol", "--paced"})},
                      HelpCase{"receive", with(kLineOptions, {"FILE", "fill bytes"})},
                      HelpCase{"dial", with(kLineOptions, {"DIALTEXT", "Exit status"})},
                      HelpCase{"term", with(kLineOptions, {"Ctrl-]"})}),
    [](const auto& info) { return info.param.command; });

TEST(CommandLine, TopLevelHelpListsTheSubcommands) {
    const ChildRun run = brisk({"--help"});
    EXPECT_EQ(run.end.status, 0);
    for (const char* command : {"demo", "send", "receive", "dial", "term"}) {
        EXPECT_NE(run.out.find(command), std::string::npos) << command;
    }
}

struct Refusal {
    std::string name;
    std::vector<std::string> args;
    std::string complaint;  // a word of what brisk says on standard error
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, WithStatusTwo) {
    const Refusal& c = GetParam();
    const ChildRun run = brisk(c.args);
    ASSERT_TRUE(run.end.exited);
    EXPECT_EQ(run.end.status, 2);
    EXPECT_NE(run.err.find(c.complaint), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    BadCommandLines, Refused,
    ::testing::Values(
        Refusal{"NoSubcommand", {}, "subcommand"},
        Refusal{"UnknownSubcommand", {"fax", "COM1"}, "no command fax; the commands are: demo send receive dial term"},
        Refusal{"MissingFile", {"send", "COM1"}, "FILE"},
        Refusal{"MissingDialText", {"dial", "COM1"}, "DIALTEXT"},
        Refusal{"ComFive", {"term", "COM5"}, "not a device"},
        Refusal{"UnknownSimulation", {"term", "sim:printer"}, "no simulated device"},
        Refusal{"SimSettingUnknown", {"term", "sim:modem,colour=red"}, "colour"},
        Refusal{"SenderWithoutFile", {"receive", "sim:sender", "out.bin"}, "file=PATH"},
        Refusal{"ParityX", {"term", "COM1", "-p", "x"}, "--parity"},
        Refusal{"StopBitsThree", {"term", "COM1", "-s", "3"}, "--stopbits"},
        Refusal{"FlowUnknown", {"term", "COM1", "-f", "cts"}, "--flow"},
        Refusal{"DataBitsNine", {"term", "COM1", "-d", "9"}, "--databits"},
        Refusal{"DataBitsFour", {"term", "COM1", "-d", "4"}, "--databits"},
        Refusal{"BaudZero", {"term", "COM1", "-b", "0"}, "--baud"},
        Refusal{"BaudNotCarried", {"term", "COM1", "-b", "65300"}, "--baud"},
        Refusal{"BaudText", {"term", "COM1", "-b", "fast"}, "--baud"},
        Refusal{"QueueZero", {"term", "COM1", "--queue", "0"}, "--queue"},
        Refusal{"QueueTooLarge", {"term", "COM1", "--queue", "4096,40000"}, "--queue"},
        Refusal{"QueueThreeSizes", {"term", "COM1", "--queue", "1,2,3"}, "--queue"},
        Refusal{"QueueBelowABlock", {"send", "sim:receiver", "a.bin", "--queue", "1"},
                "at least 133 bytes"},
        Refusal{"TransmitQueueBelowA1kBlock",
                {"receive", "sim:sender,file=/etc/hostname", "out.bin", "--protocol",
                 "xmodem-1k", "--queue", "4096,1028"},
                "at least 1029 bytes"},
        Refusal{"OneAndAHalfStopBitsWithEightDataBits", {"term", "COM1", "-s", "1.5"},
                "5 data bits only"},
        Refusal{"OneAndAHalfStopBitsWithSixDataBits", {"term", "COM1", "-s", "1.5", "-d", "6"},
                "5 data bits only"},
        Refusal{"DialTextTooLong", {"dial", "COM1", std::string(32, '5')}, "31 characters"},
        Refusal{"VirtualClockOnRealPort", {"term", "COM1", "--virtual-clock"}, "simulated"},
        Refusal{"AnswerMaybe", {"term", "COM1", "--answer", "maybe"}, "--answer"},
        Refusal{"UnknownProtocol", {"send", "COM1", "a.bin", "--protocol", "smodem"}, "--protocol"},
        Refusal{"SeveralFilesWithXmodem", {"send", "COM1", "a.bin", "b.bin"}, "ymodem"},
        Refusal{"BatchIntoNoFolder", {"receive", "--protocol", "ymodem", "COM1", "/no/such/folder"},
                "not a folder"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace brisk::test
