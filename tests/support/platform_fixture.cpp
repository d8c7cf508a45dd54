#include "support/platform_fixture.h"

namespace brisk::test {

void PlatformTest::SetUp() {
    PlatformConfig config;
    config.clock = ClockKind::Virtual;
    config.virtualStart = startTick();
    platformStart(config);
}

void PlatformTest::TearDown() { platformStop(); }

}  // namespace brisk::test
