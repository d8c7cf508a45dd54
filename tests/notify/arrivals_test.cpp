// The timer's arrival check told by window message: thresholds, the skipped ports, ports
// with nobody to tell, several ports in one tick.
#include <brisklane/comm.h>

#include <brisklane/sim.hpp>
#include <memory>
#include <string>

#include "library/modem/modem.h"
#include "library/ports/line_errors.h"
#include "library/xmodem/transfer.h"
#include "support/library_fixture.h"
#include "support/message_client.h"

namespace brisk::test {
namespace {

class ArrivalTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        for (int port : {1, 2}) {
            peers_[port] = attachRecorder(port);
        }
        client_ = std::make_unique<MessageClient>();
        ASSERT_EQ(SERIALSTARTUPHWND(0, client_->window(), MessageClient::kArrival), 1);
        com2_ = SERIALOPENPORT(2, 0, 0, 9600, 8, 1, "N", "");
        ASSERT_EQ(com2_, 1);
    }
    void TearDown() override {
        client_.reset();  // while its system still runs
        LibraryTest::TearDown();
    }
    void peerSends(int port, const std::string& bytes, uint64_t afterMicros = 0) {
        peers_[port]->send(std::vector<uint8_t>(bytes.begin(), bytes.end()),
                           platformMicros() + afterMicros);
    }
    int16_t waiting(int16_t handle) {
        COMSTAT status{};
        GetCommError(handle, &status);
        return static_cast<int16_t>(status.cbInQue);
    }
    std::string received() const {
        return std::string(client_->received.begin(), client_->received.end());
    }

    std::shared_ptr<sim::RecorderPeer> peers_[3];
    std::unique_ptr<MessageClient> client_;
    int16_t com2_ = -1;
};

TEST_F(ArrivalTest, OneByteIsToldAtOnceWithItsHandleAndCount) {
    const uint32_t start = GetTickCount();
    peerSends(2, "Z");
    runMessageLoop(200);
    ASSERT_EQ(client_->arrivals.size(), 1u);
    // One byte at 9600 bit/s takes about 1 ms, and a tick comes every 10.
    EXPECT_LT(client_->arrivals[0].tick - start, 15u);
    EXPECT_EQ(client_->arrivals[0].wParam, com2_);
    EXPECT_EQ(client_->arrivals[0].lParam, 1);
    EXPECT_EQ(client_->arrivals[0].results, (std::vector<int16_t>{1, 0}));
    EXPECT_EQ(received(), "Z");
    EXPECT_EQ(lib().busy, 0);
    EXPECT_EQ(lib().currentPort, -1);
}

TEST_F(ArrivalTest, AThresholdIsAwaitedAndTheFreshCountTold) {
    SERIALNOTIFICATION(com2_, 10);
    peerSends(2, "abc");
    peerSends(2, "defghijk", 500'000);  // the rest half a second later
    runMessageLoop(800);
    ASSERT_EQ(client_->arrivals.size(), 1u);
    EXPECT_GE(LOWORD(static_cast<DWORD>(client_->arrivals[0].lParam)), 10);
    EXPECT_EQ(HIWORD(static_cast<DWORD>(client_->arrivals[0].lParam)), 0);
    EXPECT_EQ(received(), "abcdefghijk");
}

TEST_F(ArrivalTest, AThresholdNotReachedIsToldAfterThirtySeconds) {
    SERIALNOTIFICATION(com2_, 10);
    const uint32_t start = GetTickCount();
    peerSends(2, "abc");
    runMessageLoop(31000);
    ASSERT_EQ(client_->arrivals.size(), 1u);
    // The first tick after the first byte waits 30 s for the other seven.
    EXPECT_GE(client_->arrivals[0].tick - start, 30001u);
    EXPECT_LT(client_->arrivals[0].tick - start, 30015u);
    EXPECT_EQ(client_->arrivals[0].lParam, 3);
    EXPECT_EQ(received(), "abc");
}

// A port whose line is lost under the threshold's wait is told at once of what had come;
// afterwards the check finds nothing more on it.
TEST_F(ArrivalTest, ALostLineEndsTheThresholdWaitAndIsNotToldAgain) {
    SERIALNOTIFICATION(com2_, 10);
    const uint32_t start = GetTickCount();
    peerSends(2, "abc");
    sim::pullCable(2, platformMicros() + 200'000);
    runMessageLoop(5000);
    ASSERT_EQ(client_->arrivals.size(), 1u);
    EXPECT_GE(client_->arrivals[0].tick - start, 200u);
    EXPECT_LT(client_->arrivals[0].tick - start, 230u);
    EXPECT_EQ(client_->arrivals[0].lParam, 3);
    EXPECT_EQ(received(), "abc");
    EXPECT_EQ(lib().busy, 0);
    EXPECT_EQ(lib().currentPort, -1);
}

TEST_F(ArrivalTest, DialledTransferringAndClosedPortsAreLeftAlone) {
    peerSends(2, "wait");
    dialState().dialPort = com2_;
    runMessageLoop(100);
    dialState().dialPort = -1;
    transferState().transferPort = com2_;
    runMessageLoop(100);
    EXPECT_TRUE(client_->arrivals.empty());
    EXPECT_EQ(waiting(com2_), 4);
    transferState().transferPort = -1;
    runMessageLoop(100);
    EXPECT_EQ(received(), "wait");

    // COM1 is open at the device but not through the library.
    const int16_t com1 = OpenComm("COM1", 256, 256);
    peerSends(1, "other");
    runMessageLoop(100);
    EXPECT_EQ(client_->arrivals.size(), 1u);
    EXPECT_EQ(waiting(com1), 5);
}

TEST_F(ArrivalTest, AnEmptyQueueLeavesTheDeliveryStateAlone) {
    lib().currentPort = 3;
    runMessageLoop(100);
    EXPECT_EQ(lib().currentPort, 3);
    EXPECT_EQ(lib().busy, 0);
    EXPECT_TRUE(client_->arrivals.empty());
}

TEST_F(ArrivalTest, AClientThatReadsNothingIsToldAgainEachTick) {
    client_->readInHandler = false;
    peerSends(2, "again");
    runMessageLoop(60);
    ASSERT_GE(client_->arrivals.size(), 3u);
    for (const MessageClient::Arrival& arrival : client_->arrivals) {
        EXPECT_EQ(arrival.lParam, 5);
    }
    EXPECT_EQ(waiting(com2_), 5);
    EXPECT_EQ(lib().busy, 0);
    EXPECT_EQ(lib().currentPort, com2_);  // nobody ended the delivery
}

TEST_F(ArrivalTest, SeveralPortsInOneTickAreToldInOrder) {
    const int16_t com1 = SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", "");
    peerSends(2, "second");
    peerSends(1, "first");
    advanceVirtualTime(20);  // both arrive before the next tick
    runMessageLoop(20);
    ASSERT_EQ(client_->arrivals.size(), 2u);
    EXPECT_EQ(client_->arrivals[0].wParam, com1);
    EXPECT_EQ(client_->arrivals[1].wParam, com2_);
    EXPECT_EQ(received(), "firstsecond");
}

TEST_F(ArrivalTest, ATickWhileBusyLooksAtNoPort) {
    peerSends(2, "busy");
    advanceVirtualTime(20);
    lib().busy = 1;
    EXPECT_EQ(SendMessage(lib().mainWindow, WM_TIMER, 1, 0), 0);
    EXPECT_TRUE(client_->arrivals.empty());
    lib().busy = 0;
    // Any timer identifier runs the check.
    SendMessage(lib().mainWindow, WM_TIMER, 99, 0);
    EXPECT_EQ(client_->arrivals.size(), 1u);
}

TEST_F(ArrivalTest, LineErrorsPendingAtTheCheckAreDroppedUncounted) {
    SERIALERRORON();
    client_->readInHandler = false;
    sim::injectLineFault(2, sim::Way::Incoming, {});  // the first byte comes with CE_FRAME
    peerSends(2, "e");
    runMessageLoop(30);
    EXPECT_FALSE(client_->arrivals.empty());
    EXPECT_EQ(lineErrors().errorCounters.framingErrors, 0);
    EXPECT_EQ(GetCommError(com2_, nullptr), 0);
}

using UntoldArrivalTest = LibraryTest;

TEST_F(UntoldArrivalTest, WithNobodyToTellTheBytesStayAndEachTickWaits) {
    auto peer = attachRecorder(2);
    ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    const int16_t com2 = SERIALOPENPORT(2, 0, 0, 9600, 8, 1, "N", "");
    SERIALNOTIFICATION(com2, 5);
    peer->send({'a', 'b'});
    int waitsSeen = 0;
    TimedActions actions;  // runs inside the threshold waits, which pump
    for (int i = 0; i < 3; ++i) {
        actions.then(20000, [&waitsSeen] { waitsSeen += state().busy; });
    }
    runMessageLoop(65000);
    EXPECT_EQ(waitsSeen, 3);
    COMSTAT status{};
    GetCommError(com2, &status);
    EXPECT_EQ(status.cbInQue, 2);
}

TEST_F(UntoldArrivalTest, ADdeRunForgetsTheWindowOfAnEarlierRun) {
    auto peer = attachRecorder(2);
    MessageClient earlier;
    ASSERT_EQ(SERIALSTARTUPHWND(0, earlier.window(), MessageClient::kArrival), 1);
    SERIALSHUTDOWN();
    // No server answers, and the earlier run's window still exists: nobody is told.
    ASSERT_EQ(SERIALSTARTUP(0, "NoSuchServer", "None", "cmd"), 1);
    EXPECT_EQ(lib().notifyWindow, 0);
    const int16_t com2 = SERIALOPENPORT(2, 0, 0, 9600, 8, 1, "N", "");
    peer->send({'q'});
    runMessageLoop(100);
    EXPECT_TRUE(earlier.arrivals.empty());
    COMSTAT status{};
    GetCommError(com2, &status);
    EXPECT_EQ(status.cbInQue, 1);
}

}  // namespace
}  // namespace brisk::test
