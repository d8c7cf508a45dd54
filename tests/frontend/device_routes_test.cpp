// Which COM port a DEVICE of the command line comes to, as brisk names it when the open
// fails: a device path goes to the port already mapped to it, else to the first port that
// no BRISK_COMk names; COMk is the port as mapped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/brisk_program.h"
#include "support/child_process.h"

namespace brisk::test {
namespace {

struct RouteCase {
    std::string name;
    std::string device;
    std::vector<std::string> environment;
    std::string opened;  // as brisk names what it could not open
};

void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.name; }

class Route : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Route, NamesThePortTheDeviceCameTo) {
    ChildOptions options;
    options.environment = GetParam().environment;
    const ChildRun run = runChild({briskProgram(), "term", GetParam().device}, {},
                                  std::chrono::seconds(20), options);
    ASSERT_TRUE(run.end.exited);
    EXPECT_EQ(run.end.status, 3) << run.err;
    EXPECT_NE(run.err.find("cannot open " + GetParam().opened + ": "), std::string::npos)
        << run.err;
}

const std::string kMissing = "/nonexistent/tty";

INSTANTIATE_TEST_SUITE_P(
    Devices, Route,
    ::testing::Values(
        RouteCase{"PathToFirstPort", kMissing, {}, "COM1 " + kMissing},
        RouteCase{"PathPastAMappedPort", kMissing, {"BRISK_COM1=/dev/null/a"}, "COM2 " + kMissing},
        RouteCase{"PathToThePortMappedToIt",
                  kMissing,
                  {"BRISK_COM1=/dev/null/a", "BRISK_COM2=/dev/null/b", "BRISK_COM3=" + kMissing},
                  "COM3 " + kMissing},
        RouteCase{"PathWithEveryPortMapped",
                  kMissing,
                  {"BRISK_COM1=/dev/null/a", "BRISK_COM2=/dev/null/b", "BRISK_COM3=/dev/null/c",
                   "BRISK_COM4=/dev/null/d"},
                  "COM4 " + kMissing},
        RouteCase{"ComPortAsMapped", "com2", {"BRISK_COM2=" + kMissing}, "COM2 " + kMissing}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace brisk::test
