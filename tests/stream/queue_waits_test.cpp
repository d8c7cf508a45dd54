// The waits on a device's queues: their limits, their order of tests, their pumping.
#include <brisklane/comm.h>

#include <brisklane/sim.hpp>
#include <memory>

#include "library/ports/line_errors.h"
#include "library/stream/waits.h"
#include "platform/clock/scheduler.h"
#include "support/library_fixture.h"

namespace brisk::test {
namespace {

class QueueWaitTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        peer_ = attachRecorder(2);
        com2_ = OpenComm("COM2", 1024, 1024);
        ASSERT_GE(com2_, 0);
    }
    void peerSends(size_t count, uint64_t afterMicros = 0) {
        peer_->send(std::vector<uint8_t>(count, 'p'), platformMicros() + afterMicros);
    }
    static uint32_t elapsed(uint32_t since) { return GetTickCount() - since; }

    std::shared_ptr<sim::RecorderPeer> peer_;
    int16_t com2_ = -1;
};

TEST_F(QueueWaitTest, AnEmptyTransmitQueueEndsTheDrainWaitAfterOnePause) {
    uint32_t start = GetTickCount();
    waitOutputDrained(com2_);
    EXPECT_LT(elapsed(start), 2u);  // busy clear: the pause ends at once

    lib().busy = 1;
    start = GetTickCount();
    waitOutputDrained(com2_);
    EXPECT_GE(elapsed(start), 15u);
    EXPECT_LT(elapsed(start), 18u);
}

TEST_F(QueueWaitTest, TheDrainWaitEndsWhenTheLastByteHasLeft) {
    lib().busy = 1;
    WriteComm(com2_, std::string(96, 'q').data(), 96);  // 100 ms at 9600 bit/s
    const uint32_t start = GetTickCount();
    waitOutputDrained(com2_);
    EXPECT_GE(elapsed(start), 98u);
    EXPECT_LT(elapsed(start), 120u);
    EXPECT_EQ(lineErrors().comStat.cbOutQue, 0);
}

TEST_F(QueueWaitTest, AQueueThatNeverEmptiesEndsTheDrainWaitAtItsLimit) {
    sim::stallTransmit(2, true);
    WriteComm(com2_, "held", 4);
    SERIALSTARTUPHWND(0, 0, 0);
    SERIALERRORON();
    sim::injectWriteError(2, CE_OVERRUN);
    WriteComm(com2_, "x", 1);
    for (int16_t busy : {0, 1}) {
        lib().busy = busy;
        const uint32_t start = GetTickCount();
        waitOutputDrained(com2_);
        EXPECT_GE(elapsed(start), 5000u);
        EXPECT_LT(elapsed(start), 5020u);
        EXPECT_EQ(lineErrors().comStat.cbOutQue, 5);
    }
    EXPECT_EQ(lineErrors().errorCounters.overruns, 1);  // counted at the first pass
}

TEST_F(QueueWaitTest, TheInputWaitsLookAtTheQueueBeforeTheClock) {
    peerSends(4);
    runMessageLoop(10);
    lib().busy = 1;
    const uint32_t start = GetTickCount();
    waitInputThreshold(com2_, 4);
    waitInputCount(com2_, 3);
    waitInputThreshold(com2_, 0);
    EXPECT_LT(elapsed(start), 2u);
    EXPECT_EQ(lineErrors().comStat.cbInQue, 4);
}

TEST_F(QueueWaitTest, TheThresholdWaitEndsWhenEnoughBytesWait) {
    lib().busy = 1;
    peerSends(10, 200'000);  // from 200 ms on, about 1 ms a byte
    const uint32_t start = GetTickCount();
    waitInputThreshold(com2_, 10);
    EXPECT_GE(elapsed(start), 210u);
    EXPECT_LT(elapsed(start), 240u);
    EXPECT_GE(lineErrors().comStat.cbInQue, 10);
}

TEST_F(QueueWaitTest, TheInputWaitsEndAtTheirLimits) {
    peerSends(3);
    runMessageLoop(10);
    lib().busy = 1;
    uint32_t start = GetTickCount();
    waitInputThreshold(com2_, 10);
    EXPECT_GE(elapsed(start), 30000u);
    EXPECT_LT(elapsed(start), 30030u);
    EXPECT_EQ(lineErrors().comStat.cbInQue, 3);
    // With busy clear, as in a transfer, the wait polls without pausing.
    lib().busy = 0;
    start = GetTickCount();
    waitInputCount(com2_, 10);
    EXPECT_GE(elapsed(start), 10000u);
    EXPECT_LT(elapsed(start), 10030u);
}

TEST_F(QueueWaitTest, WithoutBusyTheInputWaitSleepsUntilAByteOrItsLimit) {
    // Polling every tick would be about 10000 waits; the wait idles to its limit instead and
    // still ends with the byte that completes the count.
    uint64_t waits = platform::waitCount();
    uint32_t start = GetTickCount();
    waitInputCount(com2_, 1);
    EXPECT_GE(elapsed(start), 10000u);
    EXPECT_LT(elapsed(start), 10002u);
    EXPECT_LE(platform::waitCount() - waits, 5u);

    peerSends(1, 200'000);  // arrives about 201 ms from now
    waits = platform::waitCount();
    start = GetTickCount();
    waitInputCount(com2_, 1);
    EXPECT_GE(elapsed(start), 201u);
    EXPECT_LT(elapsed(start), 203u);
    EXPECT_EQ(lineErrors().comStat.cbInQue, 1);
    EXPECT_LE(platform::waitCount() - waits, 5u);
}

TEST_F(QueueWaitTest, TheThresholdWaitPumpsOnlyWhileBusy) {
    int ran = 0;
    TimedActions actions;
    actions.then(100, [&ran] { ++ran; });
    peerSends(1, 200'000);
    waitInputThreshold(com2_, 1);  // busy clear: polls the device back to back
    EXPECT_EQ(ran, 0);
    lib().busy = 1;
    peerSends(1, 200'000);
    waitInputThreshold(com2_, 2);
    EXPECT_EQ(ran, 1);
}

// A wait begun just below 2^32 still lasts its full limit.
class QueueWaitAtTheWrapTest : public QueueWaitTest {
protected:
    uint32_t startTick() const override { return 0xFFFFFFFFu - 1000; }
};

TEST_F(QueueWaitAtTheWrapTest, LimitsHoldAcrossTheWrap) {
    lib().busy = 1;
    uint32_t start = GetTickCount();
    waitInputThreshold(com2_, 1);
    EXPECT_GE(elapsed(start), 30000u);
    EXPECT_LT(elapsed(start), 30030u);
    EXPECT_LT(GetTickCount(), start);  // the clock wrapped meanwhile

    sim::stallTransmit(2, true);
    WriteComm(com2_, "x", 1);
    start = GetTickCount();
    waitOutputDrained(com2_);
    EXPECT_GE(elapsed(start), 5000u);
}

}  // namespace
}  // namespace brisk::test
