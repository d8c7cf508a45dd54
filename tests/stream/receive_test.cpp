// Receiving during a delivery: counts, the end of the delivery, the port text, line errors.
#include <brisklane/comm.h>

#include <brisklane/sim.hpp>
#include <memory>
#include <string>

#include "library/ports/line_errors.h"
#include "support/library_fixture.h"

namespace brisk::test {
namespace {

// A delivery of COM2's bytes as arrival polling starts one: busy set, currentPort the port.
class ReceiveTest : public LibraryTest {
protected:
    // The monitor is shown so that the tests can check its lines, and COM2 must come back as
    // handle 1, the number the port text shows below.
    void SetUp() override {
        LibraryTest::SetUp();
        peer_ = attachRecorder(2);
        ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
        com2_ = SERIALOPENPORT(2, 0, 0, 9600, 8, 1, "N", "");
        ASSERT_EQ(com2_, 1);
    }
    // Returns only once the bytes have had time to cross. For 5 bytes the clock moves 5 * 11 / 10
    // + 10 = 15 ms, against about 5.2 ms on the line.
    void arrive(const std::string& bytes) {
        peer_->send(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        // About 1.04 ms a byte at 9600 bit/s.
        advanceVirtualTime(static_cast<uint32_t>(bytes.size() * 11 / 10 + 10));
    }
    // Sets by hand the two fields a receive goes by. A receive that returns 0 resets both, so a
    // test that wants another delivery must call this again.
    void beginDelivery() {
        lib().busy = 1;
        lib().currentPort = com2_;
    }
    static uint32_t elapsed(uint32_t since) { return GetTickCount() - since; }

    std::shared_ptr<sim::RecorderPeer> peer_;
    int16_t com2_ = -1;
};

TEST_F(ReceiveTest, ReadsWhatWaitsThenEndsTheDelivery) {
    arrive("ABCDE");
    beginDelivery();
    char portText[8];
    char buffer[100];
    uint32_t start = GetTickCount();
    // A read that finds bytes still pauses for about 50 ms while busy is set; the empty read that
    // ends the delivery pauses for about 10 ms.
    EXPECT_EQ(SERIALRECEIVE(portText, buffer, 100), 5);
    EXPECT_GE(elapsed(start), 50u);
    EXPECT_LT(elapsed(start), 53u);
    EXPECT_EQ(std::string(buffer, 5), "ABCDE");
    EXPECT_STREQ(portText, "1");
    // Taking the last byte does not end the delivery; that is left to the next call, which finds
    // nothing.
    EXPECT_EQ(lib().busy, 1);

    start = GetTickCount();
    EXPECT_EQ(SERIALRECEIVE(portText, buffer, 100), 0);
    EXPECT_GE(elapsed(start), 10u);
    EXPECT_LT(elapsed(start), 13u);
    EXPECT_STREQ(portText, "1");  // the call that ends the delivery still names the port
    EXPECT_EQ(lib().busy, 0);
    EXPECT_EQ(lib().currentPort, -1);

    EXPECT_EQ(SERIALRECEIVE(portText, buffer, 100), 0);
    EXPECT_STREQ(portText, "-1");
    // The data is still the last monitor line, so the two empty calls added none after it.
    EXPECT_EQ(monitorLines().back(), "ABCDE");
}

TEST_F(ReceiveTest, ReadsAtMostTheClientsCount) {
    arrive(std::string(300, 'r'));
    beginDelivery();
    std::vector<uint8_t> buffer(128);
    std::vector<int16_t> results;
    int16_t count;
    do {
        count = SERIALRECEIVEHWND(buffer.data(), 128);
        // The closing 0 is recorded too: 300 bytes in reads of 128 give 128, 128 and 44, and then
        // the 0 that ends the delivery.
        results.push_back(count);
    } while (count > 0);
    EXPECT_EQ(results, (std::vector<int16_t>{128, 128, 44, 0}));
}

TEST_F(ReceiveTest, ACountOfZeroOrNoBufferEndsTheDeliveryLeavingTheBytes) {
    arrive("left");
    for (int round = 0; round < 2; ++round) {
        beginDelivery();
        char buffer[8];
        // Round 0 passes a buffer with a count of zero, round 1 a count of 8 with no buffer.
        EXPECT_EQ(round == 0 ? SERIALRECEIVEHWND(buffer, 0) : SERIALRECEIVEHWND(nullptr, 8), 0);
        EXPECT_EQ(lib().busy, 0);
        EXPECT_EQ(lib().currentPort, -1);
    }
    COMSTAT status{};
    GetCommError(com2_, &status);
    // All four bytes of "left" are still queued after both rounds.
    EXPECT_EQ(status.cbInQue, 4);
}

TEST_F(ReceiveTest, ANegativeCountReadsEverythingWaiting) {
    arrive(std::string(700, 'n'));
    beginDelivery();
    std::vector<uint8_t> buffer(1000);
    // A negative count sets no bound of its own, so the buffer must have room for the whole queue;
    // here 1000 bytes for 700.
    EXPECT_EQ(SERIALRECEIVEHWND(buffer.data(), -1), 700);
}

TEST_F(ReceiveTest, AReadWithALineErrorCountsItsBytes) {
    for (int16_t counting : {0, 1}) {
        SCOPED_TRACE(counting);
        lineErrors().errorCounting = counting;
        lineErrors().errorCounters = {};
        arrive("four");
        sim::injectReadError(2, CE_OVERRUN);
        beginDelivery();
        char buffer[8];
        EXPECT_EQ(SERIALRECEIVEHWND(buffer, 8), 4);
        // The device reports no error with counting off or on, so the receive has already cleared
        // it; counting decides only whether the overrun is added up.
        EXPECT_EQ(GetCommError(com2_, nullptr), 0);
        EXPECT_EQ(lineErrors().errorCounters.overruns, counting);
        // Finds an empty queue and so closes this delivery before the next round.
        SERIALRECEIVEHWND(buffer, 8);
    }
}

TEST_F(ReceiveTest, WithCountingOnEveryReadCollects) {
    SERIALERRORON();
    arrive("ok");
    beginDelivery();
    char buffer[8];
    EXPECT_EQ(SERIALRECEIVEHWND(buffer, 8), 2);
    const ErrorCounters& c = lineErrors().errorCounters;
    EXPECT_EQ(c.overruns + c.framingErrors + c.parityErrors + c.modeNotSupported, 0);
}

TEST_F(ReceiveTest, TheLineEndsBeforeAZeroByteTheDeviceKept) {
    // COM3 opened at the device keeps NUL bytes (no fNull).
    auto peer = attachRecorder(3);
    const int16_t com3 = OpenComm("COM3", 256, 256);
    peer->send({'A', 'B', 0, 'C'});
    advanceVirtualTime(20);
    lib().busy = 1;
    lib().currentPort = com3;
    char buffer[8];
    EXPECT_EQ(SERIALRECEIVEHWND(buffer, 8), 4);
    // The length is given because a plain literal would stop at the zero byte and compare only
    // "AB".
    EXPECT_EQ(std::string(buffer, 4), std::string("AB\0C", 4));
    EXPECT_EQ(monitorLines().back(), "AB");
}

TEST_F(ReceiveTest, OutsideADeliveryNothingIsReadAndNothingWaits) {
    arrive("idle");
    char portText[8];
    char buffer[8];
    const uint32_t start = GetTickCount();
    EXPECT_EQ(SERIALRECEIVE(portText, buffer, 8), 0);
    EXPECT_LT(elapsed(start), 2u);
    EXPECT_STREQ(portText, "-1");
}

TEST_F(ReceiveTest, ASendInsideADeliveryClearsBusyButKeepsThePort) {
    arrive("abc");
    beginDelivery();
    SERIALSEND(com2_, "x", 1);
    EXPECT_EQ(lib().busy, 0);
    EXPECT_EQ(lib().currentPort, com2_);
    char buffer[8];
    const uint32_t start = GetTickCount();
    // The read goes by currentPort, not by busy, so the three bytes still arrive after the send
    // has cleared busy.
    EXPECT_EQ(SERIALRECEIVEHWND(buffer, 8), 3);
    EXPECT_LT(elapsed(start), 2u);  // the pause ends at once with busy clear
}

}  // namespace
}  // namespace brisk::test
