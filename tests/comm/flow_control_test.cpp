// Flow control as the DCB sets it: holds that stop the transmit queue, and throttles that
// keep a small receive queue from overflowing.
#include "comm_test_support.h"

#include <algorithm>

namespace brisk::test {
namespace {

class FlowControlTest : public CommTest {
protected:
    // Reads slowly: a few bytes every 20 ms, until `count` bytes have come or 10 s passed.
    std::vector<uint8_t> readSlowly(int16_t handle, size_t count) {
        std::vector<uint8_t> out;
        for (int i = 0; i < 500 && out.size() < count; ++i) {
            const std::vector<uint8_t> got = readNow(handle, 8);
            out.insert(out.end(), got.begin(), got.end());
            advanceVirtualTime(20);
        }
        return out;
    }
};

TEST_F(FlowControlTest, XoffFromTheFarEndHoldsTheTransmitQueueUntilXon) {
    sim::connectPorts(1, 2);
    const int16_t a = open(1, 64, 256, {"9600,n,8,1", [](DCB& d) { d.fOutX = 1; }});
    const int16_t b = open(2);
    writeAll(b, {0x13});
    advanceVirtualTime(2);
    writeAll(a, std::vector<uint8_t>(100, 'x'));
    advanceVirtualTime(500);
    COMSTAT s = status(a);
    EXPECT_EQ(s.cbOutQue, 100);
    EXPECT_EQ(s.status & CSTF_XOFFHOLD, CSTF_XOFFHOLD);
    EXPECT_TRUE(readNow(b).empty());
    writeAll(b, {0x11});
    EXPECT_EQ(readFor(b, 100), std::vector<uint8_t>(100, 'x'));
    EXPECT_EQ(status(a).status & CSTF_XOFFHOLD, 0);
    EXPECT_EQ(status(a).cbInQue, 0);  // XON and XOFF are not queued
}

// At 1200 baud a frame takes 8.33 ms. The status query at 10 ms comes after the second
// byte started; the XOFF sent at 4 ms arrives at 12.3 ms, before the third byte's start,
// which it holds with no call on the port between. The XON must still let the queue go.
TEST_F(FlowControlTest, AnXoffBetweenTwoDriverCallsIsReleasedByTheXon) {
    sim::connectPorts(1, 2);
    const int16_t a = open(1, 64, 256, {"1200,n,8,1", [](DCB& d) { d.fOutX = 1; }});
    const int16_t b = open(2, 64, 256, {"1200,n,8,1", nullptr});
    writeAll(a, std::vector<uint8_t>(10, 'x'));
    advanceVirtualTime(4);
    writeAll(b, {0x13});
    advanceVirtualTime(6);
    EXPECT_EQ(status(a).cbOutQue, 8);
    advanceVirtualTime(20);
    EXPECT_EQ(sim::sentBytes(1).size(), 2u);
    writeAll(b, {0x11});
    EXPECT_EQ(readFor(b, 10), std::vector<uint8_t>(10, 'x'));
}

TEST_F(FlowControlTest, SetXoffAndSetXonHoldAndReleaseTheTransmitQueue) {
    const int16_t h = open(1);
    EXPECT_EQ(EscapeCommFunction(h, SETXOFF), 0);
    writeAll(h, std::vector<uint8_t>(10, 'x'));
    advanceVirtualTime(100);
    EXPECT_EQ(status(h).cbOutQue, 10);
    EXPECT_EQ(EscapeCommFunction(h, SETXON), 0);
    advanceVirtualTime(15);
    EXPECT_EQ(status(h).cbOutQue, 0);
}

TEST_F(FlowControlTest, ModemInputsThatAreLowHoldTheTransmitterTheBlockTiesToThem) {
    struct Case {
        void (*flow)(DCB&);
        sim::ModemInputs low;
        BYTE hold;
    };
    const Case cases[] = {
        {[](DCB& d) { d.fOutxCtsFlow = 1; }, {false, true, true, false}, CSTF_CTSHOLD},
        {[](DCB& d) { d.fOutxDsrFlow = 1; }, {true, false, true, false}, CSTF_DSRHOLD},
    };
    for (const Case& c : cases) {
        platformStart(platformConfig());
        sim::setModemInputs(1, c.low);
        const int16_t h = open(1, 64, 64, {"9600,n,8,1", c.flow});
        writeAll(h, std::vector<uint8_t>(10, 'x'));
        advanceVirtualTime(100);
        EXPECT_EQ(status(h).cbOutQue, 10);
        EXPECT_EQ(status(h).status, c.hold);
        sim::setModemInputs(1, {});
        advanceVirtualTime(15);
        EXPECT_EQ(status(h).cbOutQue, 0);
        EXPECT_EQ(status(h).status, 0);
        EXPECT_EQ(sim::sentBytes(1).size(), 10u);
    }
}

// A small receive queue read slowly: with flow control the sender is throttled and nothing
// is lost; without it the queue overflows.
TEST_F(FlowControlTest, ThrottlingTheFarEndKeepsASmallReceiveQueueFromOverflowing) {
    struct Case {
        const char* name;
        void (*sender)(DCB&);
        void (*receiver)(DCB&);
        bool lossless;
    };
    const Case cases[] = {
        {"xon/xoff", [](DCB& d) { d.fOutX = 1; },
         [](DCB& d) {
             d.fInX = 1;
             d.XoffLim = 20;
             d.XonLim = 10;
         },
         true},
        {"rts/cts", [](DCB& d) { d.fOutxCtsFlow = 1; },
         [](DCB& d) {
             d.fRtsflow = 1;
             d.XoffLim = 20;
             d.XonLim = 10;
         },
         true},
        {"dtr/dsr", [](DCB& d) { d.fOutxDsrFlow = 1; },
         [](DCB& d) {
             d.fDtrflow = 1;
             d.XoffLim = 20;
             d.XonLim = 10;
         },
         true},
        {"none", nullptr,
         [](DCB& d) {
             d.XoffLim = 20;
             d.XonLim = 10;
         },
         false},
    };
    std::vector<uint8_t> data(500);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>('a' + i % 26);
    for (const Case& c : cases) {
        platformStart(platformConfig());
        sim::connectPorts(1, 2);
        const int16_t a = open(1, 64, 1024, {"9600,n,8,1", c.sender});
        const int16_t b = open(2, 100, 64, {"9600,n,8,1", c.receiver});
        writeAll(a, data);
        const std::vector<uint8_t> got = readSlowly(b, data.size());
        const UINT errors = static_cast<UINT>(GetCommError(b, nullptr));
        EXPECT_EQ(got == data, c.lossless) << c.name;
        EXPECT_EQ(errors, c.lossless ? 0u : CE_RXOVER) << c.name;
    }
}

// A megabyte flooded at 115200 into a 4096-byte queue read in bursts: RTS/CTS holds the far
// end every time the queue reaches its limit, and every byte arrives in order.
TEST_F(FlowControlTest, AMegabyteFloodIntoASlowReaderLosesNothingWithRtsCts) {
    sim::connectPorts(1, 2);
    const int16_t a = open(1, 64, 32767, {"115200,n,8,1", [](DCB& d) { d.fOutxCtsFlow = 1; }});
    const int16_t b = open(2, 4096, 64, {"115200,n,8,1", [](DCB& d) {
                                             d.fRtsflow = d.fOutxCtsFlow = 1;
                                             d.XoffLim = 2049;
                                             d.XonLim = 30;
                                         }});
    std::vector<uint8_t> data(1 << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    std::vector<uint8_t> got;
    size_t written = 0;
    int holds = 0;
    while (got.size() < data.size() && holds < 100000) {
        if (written < data.size()) {
            const size_t n = std::min<size_t>(data.size() - written, 32767 - status(a).cbOutQue);
            written += static_cast<size_t>(WriteComm(a, data.data() + written, static_cast<int16_t>(n)));
        }
        advanceVirtualTime(500);  // the reader is busy elsewhere: the queue fills
        if (!sim::rts(2)) ++holds;
        const std::vector<uint8_t> taken = readNow(b);
        got.insert(got.end(), taken.begin(), taken.end());
    }
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
    EXPECT_GT(holds, 100);
    EXPECT_EQ(GetCommError(b, nullptr), 0);
}

TEST_F(FlowControlTest, RtsFlowControlDropsAndRaisesRtsAtTheQueueLimits) {
    sim::connectPorts(1, 2);
    const int16_t a = open(1, 64, 1024, {"9600,n,8,1", [](DCB& d) { d.fOutxCtsFlow = 1; }});
    const int16_t b = open(2, 100, 64, {"9600,n,8,1", [](DCB& d) {
                                            d.fRtsflow = 1;
                                            d.XoffLim = 20;
                                            d.XonLim = 10;
                                        }});
    writeAll(a, std::vector<uint8_t>(300, 'r'));
    advanceVirtualTime(200);
    EXPECT_FALSE(sim::rts(2));
    EXPECT_EQ(status(a).status & CSTF_CTSHOLD, CSTF_CTSHOLD);
    // Throttled when 20 bytes of room were left; the byte already on the wire may follow.
    EXPECT_GE(status(b).cbInQue, 80);
    EXPECT_LE(status(b).cbInQue, 81);
    readNow(b, 75);
    EXPECT_TRUE(sim::rts(2));
    const std::vector<sim::SignalChange> history = sim::signalHistory(2);
    ASSERT_GE(history.size(), 3u);
    EXPECT_EQ(history[history.size() - 2].signal, sim::Signal::Rts);
    EXPECT_FALSE(history[history.size() - 2].high);
    EXPECT_TRUE(history.back().high);
}

}  // namespace
}  // namespace brisk::test
