// The heartbeat idles without ticks: over a virtual minute with ports open and nothing
// arriving it is not taken at all, and the system waits only for the client's own timer;
// arrivals, line errors and the client's timer come at exactly the ticks and counts they
// come at when every heartbeat is taken.
#include <brisklane/comm.h>

#include <brisklane/sim.hpp>
#include <memory>
#include <string>
#include <vector>

#include "library/frame/main_window.h"
#include "library/ports/line_errors.h"
#include "platform/clock/scheduler.h"
#include "support/library_fixture.h"
#include "support/message_client.h"

namespace brisk::test {
namespace {

constexpr UINT kClientTimer = 5;
constexpr UINT kClientPeriodMs = 250;
constexpr uint32_t kMinuteMs = 60'000;

// The client's own timer on a window of its own.
class TickWindow : public TestWindow {
public:
    TickWindow() : TestWindow("ticks") {
        SetTimer(window(), kClientTimer, kClientPeriodMs, nullptr);
    }
    std::vector<uint32_t> ticks;

private:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_TIMER && wParam == kClientTimer) {
            ticks.push_back(GetTickCount());
            return 0;
        }
        return TestWindow::handle(message, wParam, lParam);
    }
};

struct Minute {
    std::vector<uint32_t> arrivalTicks;
    std::vector<uint32_t> clientTicks;
    std::string received;  // bytes of the arrivals, read in the handler
    uint16_t framingErrors = 0;
    uint64_t waits = 0;
    int heartbeats = 0;  // WM_TIMER messages of the library's window taken by the loop
};

class IdleTicksTest : public LibraryTest {
protected:
    // A minute of the client's GetMessage loop with COM1 and COM2 open: bytes arrive on COM2
    // at three times off the tick grid, the first of them with a framing error. `everyTick`
    // takes the heartbeat's condition away, so that every tick is taken.
    Minute idleMinute(bool everyTick) {
        auto peer = attachRecorder(2);
        MessageClient client;
        EXPECT_EQ(SERIALSTARTUPHWND(0, client.window(), MessageClient::kArrival), 1);
        if (everyTick) SetTimerCondition(lib().mainWindow, kHeartbeatTimer, nullptr);
        SERIALERRORON();
        SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", "");
        const int16_t com2 = SERIALOPENPORT(2, 0, 0, 9600, 8, 1, "N", "");
        EXPECT_EQ(com2, 1);
        sim::LineFault framing;  // the first byte keeps its bits and comes with CE_FRAME
        framing.xorMask = 0;
        sim::injectLineFault(2, sim::Way::Incoming, framing);
        const uint64_t t0 = platformMicros();
        peer->send({'a'}, t0 + 20'003'300);
        peer->send({'b', 'c', 'd'}, t0 + 41'234'567);
        peer->send({'e'}, t0 + 59'500'001);
        TickWindow timer;
        Minute m;
        const uint64_t waitsBefore = platform::waitCount();
        const uint32_t start = GetTickCount();
        MSG msg;
        // GetMessage returns at the next message: the figures are those of the minute.
        while (GetTickCount() - start <= kMinuteMs && GetMessage(&msg, 0, 0, 0)) {
            if (msg.hwnd == lib().mainWindow && msg.message == WM_TIMER) ++m.heartbeats;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        m.waits = platform::waitCount() - waitsBefore;
        for (const MessageClient::Arrival& a : client.arrivals)
            m.arrivalTicks.push_back(a.tick - start);
        for (uint32_t tick : timer.ticks) {
            if (tick - start <= kMinuteMs) m.clientTicks.push_back(tick - start);
        }
        m.received.assign(client.received.begin(), client.received.end());
        m.framingErrors = lineErrors().errorCounters.framingErrors;
        SERIALSHUTDOWN();
        return m;
    }
};

TEST_F(IdleTicksTest, AnIdleMinuteTakesOnlyTheTicksThatFindSomethingAndNoticesWhatTheyWould) {
    const Minute idle = idleMinute(false);
    TearDown();
    SetUp();
    const Minute everyTick = idleMinute(true);

    // Every heartbeat: about 6000 ticks and as many waits. Without the idle ones: one tick per
    // arrival (the handler reads what came), a wait per tick of the client's own timer and a
    // few for each byte's events on the line.
    EXPECT_GE(everyTick.heartbeats, 5980);
    EXPECT_EQ(idle.heartbeats, static_cast<int>(idle.arrivalTicks.size()));
    EXPECT_LE(idle.waits, kMinuteMs / kClientPeriodMs + 10 * idle.received.size());

    // What the client sees is the same, at the same ticks.
    EXPECT_EQ(idle.received, "abcde");
    EXPECT_EQ(idle.received, everyTick.received);
    EXPECT_EQ(idle.arrivalTicks, everyTick.arrivalTicks);
    EXPECT_EQ(idle.framingErrors, everyTick.framingErrors);
    EXPECT_EQ(idle.clientTicks, everyTick.clientTicks);
    // The client's timer keeps its period through the skipped heartbeats.
    ASSERT_EQ(idle.clientTicks.size(), kMinuteMs / kClientPeriodMs);
    for (size_t i = 1; i < idle.clientTicks.size(); ++i) {
        const uint32_t gap = idle.clientTicks[i] - idle.clientTicks[i - 1];
        EXPECT_GE(gap, kClientPeriodMs - 1);
        EXPECT_LE(gap, kClientPeriodMs + 1);
    }
}

// The first tick after an arrival notices it, ten milliseconds of grid after the last one
// taken: the arrival at 20.0033 s is told within a tick of it.
TEST_F(IdleTicksTest, AnArrivalAfterAnIdleStretchIsToldAtTheFirstTickAfterIt) {
    const Minute idle = idleMinute(false);
    ASSERT_FALSE(idle.arrivalTicks.empty());
    EXPECT_GE(idle.arrivalTicks[0], 20'004u);
    EXPECT_LE(idle.arrivalTicks[0], 20'015u);
}

}  // namespace
}  // namespace brisk::test
