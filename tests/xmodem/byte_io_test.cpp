// The byte primitives of both engines, one device call per byte.
#include "library/xmodem/byte_io.h"

#include <gtest/gtest.h>

#include "library/ports/line_errors.h"
#include "library/stream/waits.h"
#include "library/xmodem/transfer.h"
#include "xmodem_fixture.h"

namespace brisk::test {
namespace {

using namespace brisk::xmodem;

class ByteIoTest : public XmodemTest {
protected:
    int16_t start(bool monitor = false) {
        recorder = std::make_shared<sim::RecorderPeer>();
        return startWith(recorder, monitor);
    }
    // Lets bytes the recorder sends reach the receive queue.
    static void settle(uint32_t ms) { advanceVirtualTime(ms); }
    std::shared_ptr<sim::RecorderPeer> recorder;
};

TEST_F(ByteIoTest, TimedReadWithAByteWaitingTakesItAtOnce) {
    const int16_t handle = start(true);
    recorder->send({0x06});
    settle(5);
    const uint32_t before = GetTickCount();
    EXPECT_EQ(readByteWithin(handle, 10000, AnswerWait::Paced), 0x06);
    EXPECT_LT(GetTickCount() - before, 5u);  // no pause
    EXPECT_EQ(transferState().readTimedOut, 0);
    EXPECT_EQ(monitorLines().back(), "<ack>");
}

TEST_F(ByteIoTest, TimedReadAfterACancelEndsAtOnce) {
    const int16_t handle = start();
    recorder->send({0x06});
    settle(5);
    transferState().cancelRequested = 1;
    const uint32_t before = GetTickCount();
    EXPECT_EQ(readByteWithin(handle, 10000, AnswerWait::Paced), -1);
    EXPECT_LT(GetTickCount() - before, 5u);
    EXPECT_EQ(transferState().readTimedOut, 1);
    EXPECT_EQ(bytesWaiting(handle), 1);  // the byte stays
}

TEST_F(ByteIoTest, TimedReadGivesUpAtItsDeadline) {
    // A byte that comes during the last pause, after the deadline, stays in the queue.
    const int16_t handle = start();
    const uint32_t before = GetTickCount();
    recorder->send({0x15}, platformMicros() + 4'010'000);
    EXPECT_EQ(readByteWithin(handle, 4000, AnswerWait::Paced), -1);
    const uint32_t took = GetTickCount() - before;
    EXPECT_GE(took, 4000u);
    EXPECT_LT(took, 4060u);
    EXPECT_EQ(transferState().readTimedOut, 1);
    settle(50);
    EXPECT_EQ(bytesWaiting(handle), 1);
}

class ByteIoAtTheWrap : public ByteIoTest {
protected:
    uint32_t startTick() const override { return 0xFFFFFFFFu - 2000; }
};

TEST_F(ByteIoAtTheWrap, TimedReadLastsItsFullLimitAcrossTheWrapOfTheTickCount) {
    const int16_t handle = start();
    const uint32_t before = GetTickCount();
    EXPECT_EQ(readByteWithin(handle, 4000, AnswerWait::Paced), -1);
    const uint32_t took = GetTickCount() - before;
    EXPECT_GE(took, 4000u);
    EXPECT_LT(took, 4060u);
}

TEST_F(ByteIoTest, TimedReadOnANegativeHandleRunsToItsDeadline) {
    start();
    const uint32_t before = GetTickCount();
    EXPECT_EQ(readByteWithin(-1, 1000, AnswerWait::Paced), -1);
    EXPECT_GE(GetTickCount() - before, 1000u);
}

TEST_F(ByteIoTest, ReadOfAnEmptyQueueGivesZeroAndCollectsTheError) {
    const int16_t handle = start();
    SERIALERRORON();
    sim::injectReadError(1, CE_FRAME);
    EXPECT_EQ(readByte(handle), 0);
    EXPECT_EQ(lineErrors().errorCounters.framingErrors, 1);
    EXPECT_EQ(GetCommError(handle, nullptr), 0);  // nothing left pending
    EXPECT_EQ(readByte(-1), -1);
}

TEST_F(ByteIoTest, ReadOfAByteWithAnErrorGivesTheByte) {
    const int16_t handle = start();
    recorder->send({0x41});
    settle(5);
    sim::injectReadError(1, CE_OVERRUN);
    EXPECT_EQ(readByte(handle), 0x41);
    EXPECT_EQ(GetCommError(handle, nullptr), 0);  // cleared, not counted
    EXPECT_EQ(lineErrors().errorCounters.overruns, 0);
}

TEST_F(ByteIoTest, WriteSendsTheLowEightBitsAndLogsEach) {
    const int16_t handle = start(true);
    EXPECT_EQ(writeByte(handle, 0x141), 1);
    EXPECT_EQ(writeByte(handle, 0), 1);
    EXPECT_EQ(writeByte(-1, 0x42), 0);
    settle(10);
    EXPECT_EQ(recorder->bytes(), (std::vector<uint8_t>{0x41, 0x00}));
    const std::vector<std::string> lines = monitorLines();
    ASSERT_EQ(lines.size(), 3u);  // the first line, then one per byte written
    EXPECT_EQ(lines[1], "A");
    EXPECT_EQ(lines[2], "<Zero length string>");
}

TEST_F(ByteIoTest, WriteThatTheDeviceRefusesIsLoggedAndCounted) {
    EXPECT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    recorder = attachRecorder(1);
    const int16_t handle = SERIALOPENPORT(1, 0, 2, 9600, 8, 1, "N", "");
    SERIALERRORON();
    sim::stallTransmit(1, true);
    EXPECT_EQ(writeByte(handle, 'a'), 1);
    EXPECT_EQ(writeByte(handle, 'b'), 1);
    EXPECT_EQ(writeByte(handle, 'c'), 0);  // the queue of 2 is full
    EXPECT_EQ(lineErrors().errorCounters.transmitQueueFull, 1);
    EXPECT_EQ(monitorLines().back(), "c");
}

TEST_F(ByteIoTest, ErrorReplyCountsEmptiesTheQueueAnswersAndSettles) {
    const int16_t handle = start();
    transferState().transferPort = handle;
    ASSERT_NE(beginTransfer(state().mainWindow, "XMODEM Receive", "f"), 0);
    recorder->send({1, 2, 3, 4, 5});
    settle(10);
    transferState().retryCount = 11;
    const uint32_t before = GetTickCount();
    replyError(0x15);
    EXPECT_GE(GetTickCount() - before, 500u);
    EXPECT_EQ(transferState().retryCount, 12);
    EXPECT_EQ(controlText(transferState().transferDialog, kRetriesItem), "12");
    EXPECT_EQ(bytesWaiting(handle), 0);
    EXPECT_EQ(recorder->bytes(), std::vector<uint8_t>{0x15});
    endTransfer();
    transferState().transferPort = -1;
}

}  // namespace
}  // namespace brisk::test
