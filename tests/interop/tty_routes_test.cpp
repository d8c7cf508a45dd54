// Where COM1..COM4 lead by default, and mapping them before an open.
#include <cstdlib>

#include "tty_fixture.h"

namespace brisk::test {
namespace {

class TtyRoutesTest : public PlatformTest {
protected:
    void TearDown() override {
        unsetenv("BRISK_COM3");
        PlatformTest::TearDown();
    }
    static void startReal() {
        PlatformConfig config;
        config.clock = ClockKind::Real;
        platformStart(config);
    }
};

TEST_F(TtyRoutesTest, UnderTheRealClockTheEnvironmentOrTtySkMinusOneNamesTheDevice) {
    setenv("BRISK_COM3", "/dev/ttyUSB7", 1);
    startReal();
    EXPECT_STREQ(CommDevicePath(1), "/dev/ttyS0");
    EXPECT_STREQ(CommDevicePath(3), "/dev/ttyUSB7");
    EXPECT_STREQ(CommDevicePath(4), "/dev/ttyS3");
    EXPECT_STREQ(CommDevicePath(5), "");
}

TEST_F(TtyRoutesTest, UnderTheVirtualClockEveryPortIsSimulated) {
    setenv("BRISK_COM3", "/dev/ttyUSB7", 1);
    platformStart(platformConfig());
    for (int port = 1; port <= 4; ++port) EXPECT_STREQ(CommDevicePath(port), "") << port;
}

TEST_F(TtyRoutesTest, APortMappedToASimulatedLineOpensWithoutADevice) {
    startReal();
    ASSERT_TRUE(MapCommToDevice(2, "/dev/brisk-no-such-device"));
    EXPECT_EQ(OpenComm("COM2", 64, 64), IE_HARDWARE);
    ASSERT_TRUE(MapCommToSimulation(2));
    EXPECT_STREQ(CommDevicePath(2), "");
    EXPECT_EQ(OpenComm("COM2", 64, 64), 1);
    EXPECT_FALSE(MapCommToDevice(0, "/dev/ttyS0"));
    EXPECT_FALSE(MapCommToDevice(1, ""));
    EXPECT_FALSE(MapCommToSimulation(5));
}

}  // namespace
}  // namespace brisk::test
