// Sending: the bytes on the line, the result, the monitor lines, busy.
#include <brisklane/comm.h>

#include <brisklane/sim.hpp>
#include <memory>
#include <string>

#include "library/ports/line_errors.h"
#include "support/library_fixture.h"

namespace brisk::test {
namespace {

// Sends on COM1 to a recording peer, so each test can compare the result, the bytes that crossed
// and the lines the monitor shows.
class SendTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        peer_ = attachRecorder(1);
    }
    // A small outQueue forces a send to be split over several writes. The start is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    int16_t startAndOpen(int16_t showMonitor, int16_t outQueue) {
        EXPECT_EQ(SERIALSTARTUPHWND(showMonitor, 0, 0), 1);
        return SERIALOPENPORT(1, 0, outQueue, 9600, 8, 1, "N", "");
    }
    // The length is passed as a 16-bit count, so a test string must stay below 32768 bytes.
    static int16_t send(int16_t handle, const std::string& bytes) {
        return SERIALSEND(handle, bytes.data(), static_cast<int16_t>(bytes.size()));
    }
    std::string onTheLine() {
        runMessageLoop(100);  // let the last bytes cross
        const std::vector<uint8_t> bytes = peer_->bytes();
        return std::string(bytes.begin(), bytes.end());
    }
    // Drops the line the monitor holds before the first send, leaving just those the sends made.
    // The check for empty matters because erasing from an empty vector is undefined.
    std::vector<std::string> linesAfterTheFirst() {
        std::vector<std::string> lines = monitorLines();
        if (!lines.empty()) lines.erase(lines.begin());
        return lines;
    }
    std::shared_ptr<sim::RecorderPeer> peer_;
};

TEST_F(SendTest, AllBytesAtOnceMakeOneWriteAndOneLine) {
    const int16_t com1 = startAndOpen(1, 0);
    EXPECT_EQ(send(com1, "AT\r"), 3);
    EXPECT_EQ(onTheLine(), "AT\r");
    EXPECT_EQ(linesAfterTheFirst(), std::vector<std::string>{"AT<cr>"});
    EXPECT_EQ(lib().busy, 0);
}

TEST_F(SendTest, ASendSplitOverSeveralWritesLogsEachAttempt) {
    const int16_t com1 = startAndOpen(1, 6);  // the queue takes 6 at a time
    EXPECT_EQ(send(com1, "0123456789"), 10);
    EXPECT_EQ(onTheLine(), "0123456789");
    // Each line shows what was still to go at that write, not what the queue took: first all 10
    // bytes, then the 4 left after 6 were queued.
    EXPECT_EQ(linesAfterTheFirst(), (std::vector<std::string>{"0123456789", "6789"}));
    // The queue overflowed on the first write; the error was cleared, not counted.
    EXPECT_EQ(GetCommError(com1, nullptr), 0);
    EXPECT_EQ(lineErrors().errorCounters.transmitQueueFull, 0);
}

TEST_F(SendTest, NothingToSendStillMakesOneWrite) {
    const int16_t com1 = startAndOpen(1, 0);
    EXPECT_EQ(SERIALSEND(com1, "", 0), 0);
    // A negative count and a null pointer are handled like a count of zero: result 0, nothing on
    // the line, one monitor line each.
    EXPECT_EQ(SERIALSEND(com1, "ABC", -4), 0);
    EXPECT_EQ(SERIALSEND(com1, nullptr, 5), 0);
    EXPECT_EQ(onTheLine(), "");
    EXPECT_EQ(linesAfterTheFirst(), std::vector<std::string>(3, "<Zero length string>"));
}

TEST_F(SendTest, ZeroBytesAreSentWholeAndEndOnlyTheLine) {
    const int16_t com1 = startAndOpen(1, 0);
    const std::string data("AB\0CD\r", 6);
    EXPECT_EQ(send(com1, data), 6);
    EXPECT_EQ(onTheLine(), data);
    // The carriage return comes after the zero byte, so the line shows no <cr> either.
    EXPECT_EQ(linesAfterTheFirst(), std::vector<std::string>{"AB"});
}

TEST_F(SendTest, AWriteWithALineErrorCountsItsBytesAndGoesOn) {
    const int16_t com1 = startAndOpen(0, 3);
    // With a queue of 3, "hello" needs more than one write, so the send has to carry on after the
    // one that meets the error.
    sim::injectWriteError(1, CE_FRAME);
    EXPECT_EQ(send(com1, "hello"), 5);
    EXPECT_EQ(onTheLine(), "hello");
    EXPECT_EQ(GetCommError(com1, nullptr), 0);
    // Counting was never turned on, so the error is cleared at the device without being added up.
    EXPECT_EQ(lineErrors().errorCounters.framingErrors, 0);
}

TEST_F(SendTest, WithCountingOnTheDrainWaitCountsTheErrors) {
    const int16_t com1 = startAndOpen(0, 3);
    SERIALERRORON();
    sim::injectWriteError(1, CE_FRAME);
    EXPECT_EQ(send(com1, "hello"), 5);
    EXPECT_EQ(onTheLine(), "hello");
    EXPECT_EQ(lineErrors().errorCounters.framingErrors, 1);
    // The first write offers 5 bytes to a queue of 3, so at least one overflow is counted beside
    // the injected framing error.
    EXPECT_GE(lineErrors().errorCounters.transmitQueueFull, 1);
}

TEST_F(SendTest, BusyIsClearAfterwardsWhateverItWas) {
    const int16_t com1 = startAndOpen(0, 0);
    lib().busy = 1;
    EXPECT_EQ(send(com1, "x"), 1);
    EXPECT_EQ(lib().busy, 0);
}

TEST_F(SendTest, TheClientsWindowsRunWhileASendWaits) {
    const int16_t com1 = startAndOpen(0, 0);
    int ran = 0;
    TimedActions actions;
    // At 20 ms the send is still draining, so the action runs only if the send dispatches
    // messages. The test never sets busy, so the 1 seen here comes from the send itself.
    actions.then(20, [&ran] {
        ++ran;
        EXPECT_EQ(state().busy, 1);
    });
    // 200 bytes at 9600 bit/s take about 208 ms to drain.
    EXPECT_EQ(send(com1, std::string(200, 'u')), 200);
    EXPECT_EQ(ran, 1);
}

TEST_F(SendTest, AQueueThatTakesNothingEndsTheSend) {
    const int16_t com1 = startAndOpen(1, 16);
    sim::stallTransmit(1, true);
    const uint32_t start = GetTickCount();
    // The first write queues 16 of the 40 bytes and the next two queue none of the remaining 24.
    // The send then gives up and returns 16, which is why the monitor has three lines.
    EXPECT_EQ(send(com1, std::string(40, 'z')), 16);
    const uint32_t elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 10000u);  // two drain waits of 5000 ms
    EXPECT_LT(elapsed, 10100u);
    EXPECT_EQ(linesAfterTheFirst(),
              (std::vector<std::string>{std::string(40, 'z'), std::string(24, 'z'),
                                        std::string(24, 'z')}));
}

TEST_F(SendTest, AHandleThatIsNotOpenSendsNothing) {
    startAndOpen(0, 0);
    const uint32_t start = GetTickCount();
    // Handle 3 was never opened. The short bound shows that the send does not sit through a drain
    // wait of 5000 ms.
    EXPECT_EQ(send(3, "abc"), 0);
    EXPECT_LT(GetTickCount() - start, 100u);
    EXPECT_EQ(lib().busy, 0);
}

TEST_F(SendTest, SendingWorksWithoutStartUpAndLogsNothingAfterShutdown) {
    const int16_t com1 = OpenComm("COM1", 256, 256);
    EXPECT_EQ(send(com1, "one"), 3);
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    SERIALSHUTDOWN();
    // The handle was opened at the device before the start, and it still sends after the shutdown.
    EXPECT_EQ(send(com1, "two"), 3);
    EXPECT_EQ(onTheLine(), "onetwo");
    // No top-level window has a child left, so there is no monitor list that could have taken a
    // line.
    for (HWND window : topLevelWindows()) EXPECT_TRUE(childWindows(window).empty());
}

}  // namespace
}  // namespace brisk::test
