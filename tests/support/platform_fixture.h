// Every test starts a fresh system: virtual clock, headless desktop, simulated ports, and a
// freshly loaded library (its state as at load).
#pragma once

#include <gtest/gtest.h>

#include <brisklane/platform_control.hpp>
#include <brisklane/sim.hpp>

#include <memory>

namespace brisk::test {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The first GetTickCount of the test's virtual clock.
    virtual uint32_t startTick() const { return 1'000'000; }

    HeadlessDesktop& desktop() { return *headless(); }
};

// A recorder peer wired to the far end of `port`.
std::shared_ptr<sim::RecorderPeer> attachRecorder(int port);

}  // namespace brisk::test
