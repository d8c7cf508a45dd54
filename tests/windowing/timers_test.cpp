#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

#include "windowing/windowing_fixture.h"

namespace brisk::test {
namespace {

class TimersTest : public WindowingTest {};

TEST_F(TimersTest, ADueTimerYieldsOneTickHoweverLate) {
    const HWND window = makeWindow();
    SetTimer(window, 4, 10, nullptr);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    advanceVirtualTime(95);  // nine expiries missed
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 4);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    // The next tick keeps the cadence: due at 100, not 10 ms after the late one was taken.
    advanceVirtualTime(5);
    EXPECT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

TEST_F(TimersTest, TicksArriveOnTimeWhileThePumpIdles) {
    const HWND window = makeWindow();
    const DWORD start = GetTickCount();
    SetTimer(window, 1, 100, nullptr);
    pumpFor(1000);
    std::vector<DWORD> offsets;
    for (const Received& r : received(window, WM_TIMER)) offsets.push_back(r.tick - start);
    EXPECT_EQ(offsets, (std::vector<DWORD>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}));
}

TEST_F(TimersTest, SettingAgainRestartsAndKillingStops) {
    const HWND window = makeWindow();
    EXPECT_EQ(SetTimer(0x7777, 1, 10, nullptr), 0);
    EXPECT_EQ(SetTimer(window, 1, 50, nullptr), 1);
    advanceVirtualTime(40);
    EXPECT_EQ(SetTimer(window, 1, 50, nullptr), 1);  // restarted: due 50 ms from now
    MSG msg;
    advanceVirtualTime(40);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    advanceVirtualTime(10);
    EXPECT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    ASSERT_EQ(activeTimers().size(), 1u);
    EXPECT_EQ(activeTimers()[0].periodMs, 50u);

    EXPECT_TRUE(KillTimer(window, 1));
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));  // its pending tick went too
    EXPECT_FALSE(KillTimer(window, 1));
    EXPECT_TRUE(activeTimers().empty());
}

bool wantedNow = false;
BOOL wanted() { return wantedNow ? TRUE : FALSE; }

// A timer with a condition stays out of the clock's times while the condition is false (a
// wait passes its expiries), and when it holds again it is due on its old cadence, once.
TEST_F(TimersTest, ATimerWithAConditionExpiresOnlyWhileItHoldsAndKeepsItsCadence) {
    const HWND window = makeWindow();
    EXPECT_FALSE(SetTimerCondition(window, 2, &wanted));  // no such timer
    SetTimer(window, 2, 10, nullptr);
    wantedNow = false;
    ASSERT_TRUE(SetTimerCondition(window, 2, &wanted));
    const uint64_t t0 = platformMicros();
    MSG msg;
    // An idle with a 500 ms bound passes every expiry: nothing else is due.
    SystemIdleUntil(GetTickCount() + 500);
    EXPECT_GE(platformMicros() - t0, 500'000u);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    advanceVirtualTime(3);  // between two points of the grid
    wantedNow = true;
    const uint64_t armedAt = platformMicros();
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));  // not due at once, and no queue
    int idles = 0;
    while (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE) && idles < 20) {
        SystemIdle();
        ++idles;
    }
    ASSERT_LT(idles, 20);
    EXPECT_EQ(msg.wParam, 2);
    // The tick came at the first point of the grid (t0 plus tens of ms) after the condition.
    const uint64_t at = platformMicros() - t0;
    EXPECT_GE(platformMicros(), armedAt);
    EXPECT_LE(at % 10'000, 500u) << at;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_TRUE(SetTimerCondition(window, 2, nullptr));  // always again
    advanceVirtualTime(10);
    EXPECT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

std::vector<std::pair<HWND, UINT>> procTicks;
void timerProc(HWND window, UINT message, UINT id, DWORD) {
    EXPECT_EQ(message, WM_TIMER);
    procTicks.emplace_back(window, id);
}

TEST_F(TimersTest, ATimerProcedureTakesTheTickInsteadOfTheWindow) {
    procTicks.clear();
    const HWND window = makeWindow();
    SetTimer(window, 3, 10, &timerProc);
    pumpFor(10);
    EXPECT_EQ(procTicks, (std::vector<std::pair<HWND, UINT>>{{window, 3}}));
    EXPECT_TRUE(received(window, WM_TIMER).empty());
}

// The tick count starts 250 ms below 2^32 and wraps during the test.
class TimersAcrossTheWrapTest : public TimersTest {
protected:
    uint32_t startTick() const override { return 0xFFFFFF06; }
};

TEST_F(TimersAcrossTheWrapTest, TicksKeepTheirCadenceWhenTheCountWraps) {
    const HWND window = makeWindow();
    SetTimer(window, 1, 100, nullptr);
    pumpFor(400);
    std::vector<DWORD> ticks;
    for (const Received& r : received(window, WM_TIMER)) ticks.push_back(r.tick);
    EXPECT_EQ(ticks, (std::vector<DWORD>{0xFFFFFF6A, 0xFFFFFFCE, 0x32, 0x96}));
}

TEST_F(TimersAcrossTheWrapTest, AHeldBoxStaysUpItsTimeWhenTheCountWraps) {
    desktop().scriptAnswer({IDYES, 300});
    const DWORD shown = GetTickCount();
    EXPECT_EQ(MessageBox(0, "Across?", "Wrap", MB_YESNO), IDYES);
    const DWORD answered = GetTickCount();
    EXPECT_LT(answered, shown);  // the count wrapped meanwhile
    EXPECT_GE(answered - shown, 300u);
    EXPECT_LE(answered - shown, 301u);
}

}  // namespace
}  // namespace brisk::test
