// DTR and RTS: raised by the open, dropped by the close, set by hand, seen by the far end.
#include "comm_test_support.h"

namespace brisk::test {
namespace {

class ModemLinesTest : public CommTest {};

TEST_F(ModemLinesTest, OpenRaisesDtrAndRtsAndCloseDropsThem) {
    EXPECT_FALSE(sim::dtr(1));
    const uint64_t t0 = platformMicros();
    const int16_t h = open(1);
    EXPECT_TRUE(sim::dtr(1));
    EXPECT_TRUE(sim::rts(1));
    advanceVirtualTime(5);
    CloseComm(h);
    EXPECT_FALSE(sim::dtr(1));
    EXPECT_FALSE(sim::rts(1));
    const std::vector<sim::SignalChange> h1 = sim::signalHistory(1);
    ASSERT_EQ(h1.size(), 4u);
    EXPECT_EQ(h1[0].micros, t0);
    EXPECT_EQ(h1[0].signal, sim::Signal::Dtr);
    EXPECT_TRUE(h1[0].high);
    EXPECT_EQ(h1[2].micros, t0 + 5000);
    EXPECT_FALSE(h1[2].high);
    EXPECT_TRUE(sim::signalHistory(2).empty());
}

TEST_F(ModemLinesTest, AHangUpPulseIsRecordedWithItsTimesAndSeenByThePeer) {
    auto peer = attachRecorder(2);
    const int16_t h = open(2);
    const uint64_t t0 = platformMicros();
    EXPECT_EQ(EscapeCommFunction(h, CLRDTR), 0);
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 200) {
    }
    EXPECT_EQ(EscapeCommFunction(h, SETDTR), 0);
    const std::vector<sim::SignalChange> history = sim::signalHistory(2);
    ASSERT_EQ(history.size(), 4u);  // DTR and RTS up at the open, then the pulse
    EXPECT_FALSE(history[2].high);
    EXPECT_EQ(history[2].micros, t0);
    EXPECT_TRUE(history[3].high);
    EXPECT_GE(history[3].micros - history[2].micros, 200'000u);
    EXPECT_LT(history[3].micros - history[2].micros, 201'000u);
    ASSERT_EQ(peer->dtrChanges().size(), 3u);  // up at the open, down, up
    EXPECT_FALSE(peer->dtrChanges()[1].high);
    EXPECT_EQ(peer->dtrChanges()[1].micros, history[2].micros);
    EXPECT_EQ(peer->dtrChanges()[2].micros, history[3].micros);
}

TEST_F(ModemLinesTest, OnTheCableDtrDrivesDsrAndCarrierAndRtsDrivesCts) {
    sim::connectPorts(1, 2);
    const int16_t b = open(2);
    SetCommEventMask(b, EV_CTS | EV_DSR | EV_RLSD);
    const int16_t a = open(1);
    EXPECT_EQ(GetCommEventMask(b, static_cast<int16_t>(0xFFFF)), EV_CTS | EV_DSR | EV_RLSD);
    EscapeCommFunction(a, CLRRTS);
    EXPECT_EQ(GetCommEventMask(b, static_cast<int16_t>(0xFFFF)), EV_CTS);
    EscapeCommFunction(a, CLRDTR);
    EXPECT_EQ(GetCommEventMask(b, static_cast<int16_t>(0xFFFF)), EV_DSR | EV_RLSD);
    EXPECT_EQ(GetCommEventMask(b, static_cast<int16_t>(0xFFFF)), 0);
}

TEST_F(ModemLinesTest, TheBlockCanKeepDtrAndRtsLow) {
    const int16_t h = open(1, 64, 64, {"9600,n,8,1", [](DCB& d) {
                                           d.fDtrDisable = 1;
                                           d.fRtsDisable = 1;
                                       }});
    EXPECT_FALSE(sim::dtr(1));
    EXPECT_FALSE(sim::rts(1));
    DCB dcb{};
    GetCommState(h, &dcb);
    dcb.fDtrDisable = 0;
    SetCommState(&dcb);
    EXPECT_TRUE(sim::dtr(1));
    EXPECT_FALSE(sim::rts(1));
}

TEST_F(ModemLinesTest, EscapeCodesOtherThanTheLinesAndHoldsAreRefused) {
    const int16_t h = open(1);
    for (int16_t code : {int16_t{0}, RESETDEV, int16_t{10}, int16_t{-3}}) {
        EXPECT_EQ(EscapeCommFunction(h, code), IE_DEFAULT) << code;
    }
}

}  // namespace
}  // namespace brisk::test
