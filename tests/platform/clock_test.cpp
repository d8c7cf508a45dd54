#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

#include "platform/clock/scheduler.h"
#include "support/platform_fixture.h"

namespace brisk::test {
namespace {

using platform::WakeSource;

// A source that wants to run at fixed times and records when it ran.
class ScriptedSource : public WakeSource {
public:
    explicit ScriptedSource(std::vector<uint64_t> times) : times_(std::move(times)) {}
    std::optional<uint64_t> nextDue() const override {
        if (next_ >= times_.size()) return std::nullopt;
        return times_[next_];
    }
    void runDue(uint64_t now) override {
        while (next_ < times_.size() && times_[next_] <= now) {
            ranAt.push_back(now);
            ++next_;
        }
    }
    std::vector<uint64_t> ranAt;

private:
    std::vector<uint64_t> times_;
    size_t next_ = 0;
};

class ClockTest : public PlatformTest {};

TEST_F(ClockTest, TickCountStartsWhereConfiguredAndOnlyMovesWhenTheProgramWaits) {
    const DWORD first = GetTickCount();
    EXPECT_EQ(first, startTick());
    advanceVirtualTime(250);
    EXPECT_EQ(GetTickCount(), first + 250);
}

TEST_F(ClockTest, ClockReadsAloneEventuallyPassTime) {
    // A loop that only reads the clock must end: each read costs a small quantum.
    const DWORD start = GetTickCount();
    int reads = 0;
    while (GetTickCount() - start < 5) ++reads;
    EXPECT_GT(reads, 10);
    EXPECT_LT(reads, 1'000'000);
}

TEST_F(ClockTest, IdleStepLandsOnTheNextDueSourceAndNeverMoreThanOneMillisecond) {
    const uint64_t t0 = platformMicros();
    ScriptedSource source({t0 + 300, t0 + 2500});
    platform::addWakeSource(&source);

    SystemIdle();
    EXPECT_EQ(platformMicros(), t0 + 300);
    ASSERT_EQ(source.ranAt.size(), 1u);
    EXPECT_EQ(source.ranAt[0], t0 + 300);

    SystemIdle();  // nothing due within 1 ms: one millisecond passes
    EXPECT_EQ(platformMicros(), t0 + 1300);
    SystemIdle();
    SystemIdle();  // lands on 2500, not 3300
    EXPECT_EQ(platformMicros(), t0 + 2500);
    EXPECT_EQ(source.ranAt.size(), 2u);
    platform::removeWakeSource(&source);
}

TEST_F(ClockTest, AdvancingRunsEverySourceAtItsOwnTime) {
    const uint64_t t0 = platformMicros();
    ScriptedSource a({t0 + 1000, t0 + 5000});
    ScriptedSource b({t0 + 3000});
    platform::addWakeSource(&a);
    platform::addWakeSource(&b);
    advanceVirtualTime(10);
    EXPECT_EQ(a.ranAt, (std::vector<uint64_t>{t0 + 1000, t0 + 5000}));
    EXPECT_EQ(b.ranAt, (std::vector<uint64_t>{t0 + 3000}));
    platform::removeWakeSource(&a);
    platform::removeWakeSource(&b);
}

class WrappingClockTest : public PlatformTest {
protected:
    uint32_t startTick() const override { return 0xFFFFFFFFu - 100; }
};

TEST_F(WrappingClockTest, TheTickCountWrapsPastTwoToTheThirtySecond) {
    const DWORD start = GetTickCount();
    const DWORD deadline = start + 500;  // wraps to a small number
    EXPECT_LT(deadline, start);
    advanceVirtualTime(200);
    EXPECT_LT(GetTickCount(), start);  // wrapped
    EXPECT_EQ(static_cast<DWORD>(GetTickCount() - start), 200u);
}

}  // namespace
}  // namespace brisk::test

namespace brisk::test {
namespace {

// Loops that only poll sleep instead: the counts of waits show it without timing anything.
class PollingWaitsTest : public PlatformTest {};

TEST_F(PollingWaitsTest, ALoopThatOnlyReadsTheClockWaitsOncePerTick) {
    const uint64_t waits = platform::waitCount();
    const DWORD start = GetTickCount();
    int reads = 0;
    while (GetTickCount() - start < 50) ++reads;
    // A handful of readings per tick, then one wait to the next tick.
    EXPECT_GE(platform::waitCount() - waits, 49u);
    EXPECT_LE(platform::waitCount() - waits, 51u);
    EXPECT_LE(reads, 50 * 10);
}

TEST_F(PollingWaitsTest, AnIdleStepWithADeadlineJumpsStraightToIt) {
    const uint64_t t0 = platformMicros();
    ScriptedSource source({t0 + 30'000});
    platform::addWakeSource(&source);
    const uint64_t waits = platform::waitCount();
    const DWORD deadline = GetTickCount() + 20;
    while (GetTickCount() != deadline) SystemIdleUntil(deadline);
    EXPECT_EQ(platform::waitCount() - waits, 1u);
    EXPECT_TRUE(source.ranAt.empty());
    SystemIdleUntil(deadline + 100);  // the source comes first
    EXPECT_EQ(source.ranAt, (std::vector<uint64_t>{t0 + 30'000}));
    SystemIdleUntil(deadline);  // reached already: no time passes
    EXPECT_EQ(platformMicros(), t0 + 30'000);
    platform::removeWakeSource(&source);
}

}  // namespace
}  // namespace brisk::test
