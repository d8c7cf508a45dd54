// The trace channel: BRISK_TRACE names the file and, after a ":", the categories; the lines
// of the categories chosen reach the file, the others do not.
#include <gtest/gtest.h>

#include <brisklane/comm.h>
#include <brisklane/platform_control.h>

#include <cstdlib>
#include <string>

#include "support/platform_fixture.h"
#include "support/scratch_dir.h"

namespace brisk::test {
namespace {

struct TraceCase {
    std::string name;
    std::string categories;  // after the file's name and a ":", when not empty
    bool commTraced;
    bool ddeTraced;
};

void PrintTo(const TraceCase& c, std::ostream* out) { *out << c.name; }

class TraceChannel : public PlatformTest, public ::testing::WithParamInterface<TraceCase> {
protected:
    void TearDown() override {
        unsetenv("BRISK_TRACE");
        PlatformTest::TearDown();
    }
};

TEST_P(TraceChannel, WritesTheCategoriesChosen) {
    ScratchDir dir;
    const std::string file = dir.file("trace.log");
    const std::string setting =
        GetParam().categories.empty() ? file : file + ":" + GetParam().categories;
    setenv("BRISK_TRACE", setting.c_str(), 1);
    PlatformConfig config;
    config.clock = ClockKind::Virtual;
    platformStart(config);
    EXPECT_EQ(BriskTracing(BRISK_TRACE_COMM), GetParam().commTraced ? TRUE : FALSE);
    EXPECT_EQ(BriskTracing(BRISK_TRACE_DDE), GetParam().ddeTraced ? TRUE : FALSE);
    ASSERT_TRUE(MapCommToDevice(1, "/nonexistent/tty"));
    EXPECT_LT(OpenComm("COM1", 64, 64), 0);
    BriskTrace(BRISK_TRACE_DDE, "a line of the client's");
    const std::string log = dir.read("trace.log");
    EXPECT_EQ(log.find(" comm COM1 open: no such file or directory\n") != std::string::npos,
              GetParam().commTraced)
        << log;
    EXPECT_EQ(log.find(" dde a line of the client's\n") != std::string::npos, GetParam().ddeTraced)
        << log;
}

INSTANTIATE_TEST_SUITE_P(Settings, TraceChannel,
                         ::testing::Values(TraceCase{"EveryCategory", "", true, true},
                                           TraceCase{"CommOnly", "comm", true, false},
                                           TraceCase{"TwoOthers", "tty,dde", false, true}),
                         [](const auto& info) { return info.param.name; });

class TraceOff : public PlatformTest {};

TEST_F(TraceOff, WithoutASettingNothingIsTraced) {
    EXPECT_EQ(BriskTracing(BRISK_TRACE_COMM), FALSE);
    EXPECT_EQ(BriskTracing(BRISK_TRACE_TRANSFER), FALSE);
}

}  // namespace
}  // namespace brisk::test
