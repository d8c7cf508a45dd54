#include "support/platform_fixture.h"

namespace brisk::test {

void PlatformTest::SetUp() {
    PlatformConfig config;
    config.clock = ClockKind::Virtual;
    config.virtualStart = startTick();
    platformStart(config);
}

void PlatformTest::TearDown() { platformStop(); }

std::shared_ptr<sim::RecorderPeer> attachRecorder(int port) {
    auto peer = std::make_shared<sim::RecorderPeer>();
    sim::attachPeer(port, peer);
    return peer;
}

}  // namespace brisk::test
