// The pauses: how long they last and when they take messages.
#include <memory>

#include "library/stream/waits.h"
#include "support/library_fixture.h"

namespace brisk::test {
namespace {

constexpr UINT kProbeMessage = WM_USER + 40;

// A client window that counts the probe messages it is given and may clear busy.
class Probe : public TestWindow {
public:
    Probe() : TestWindow("probe") {}
    int handled = 0;
    bool clearBusy = false;

private:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != kProbeMessage) return TestWindow::handle(message, wParam, lParam);
        ++handled;
        if (clearBusy) state().busy = 0;
        return 0;
    }
};

class PauseTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        probe_ = std::make_unique<Probe>();
    }
    void TearDown() override {
        probe_.reset();  // while its system still runs
        LibraryTest::TearDown();
    }
    void post() { PostMessage(probe_->window(), kProbeMessage, 0, 0); }
    bool probeStillQueued() {
        MSG msg;
        return PeekMessage(&msg, probe_->window(), kProbeMessage, kProbeMessage, PM_NOREMOVE) != 0;
    }
    static uint32_t elapsed(uint32_t since) { return GetTickCount() - since; }

    std::unique_ptr<Probe> probe_;
};

TEST_F(PauseTest, WithBusyClearAPauseReturnsAtOnceTakingNothing) {
    post();
    const uint32_t start = GetTickCount();
    pauseWhileBusy(10);
    EXPECT_LT(elapsed(start), 2u);
    EXPECT_EQ(probe_->handled, 0);
    EXPECT_TRUE(probeStillQueued());
}

TEST_F(PauseTest, ZeroLengthPausesEndAtOnce) {
    lib().busy = 1;
    post();
    const uint32_t start = GetTickCount();
    pauseWhileBusy(0);
    pauseAndPump(0);
    EXPECT_LT(elapsed(start), 2u);
    EXPECT_EQ(probe_->handled, 0);
}

TEST_F(PauseTest, WhileBusyAPauseLastsItsTimeAndDispatches) {
    lib().busy = 1;
    post();
    post();
    const uint32_t start = GetTickCount();
    pauseWhileBusy(50);
    EXPECT_GE(elapsed(start), 50u);
    EXPECT_LT(elapsed(start), 53u);
    EXPECT_EQ(probe_->handled, 2);
}

TEST_F(PauseTest, AHandlerThatClearsBusyEndsThePause) {
    lib().busy = 1;
    probe_->clearBusy = true;
    TimedActions actions;
    actions.then(20, [this] { post(); });
    const uint32_t start = GetTickCount();
    pauseWhileBusy(1000);
    EXPECT_GE(elapsed(start), 20u);
    EXPECT_LT(elapsed(start), 25u);
    EXPECT_EQ(probe_->handled, 1);
}

TEST_F(PauseTest, PauseAndPumpRunsItsWholeTimeWhateverBusySays) {
    probe_->clearBusy = true;
    for (int i = 0; i < 3; ++i) post();
    const uint32_t start = GetTickCount();
    pauseAndPump(40);
    EXPECT_GE(elapsed(start), 40u);
    EXPECT_LT(elapsed(start), 43u);
    EXPECT_EQ(probe_->handled, 3);
}

TEST_F(PauseTest, SpinDelayTakesNoMessage) {
    lib().busy = 1;
    post();
    const uint32_t start = GetTickCount();
    spinDelay(200);
    EXPECT_GE(elapsed(start), 200u);
    EXPECT_LT(elapsed(start), 202u);
    EXPECT_EQ(probe_->handled, 0);
}

// Just below 2^32 the limit still counts in full: the clock wraps during the pause.
class PauseAtTheWrapTest : public PauseTest {
protected:
    uint32_t startTick() const override { return 0xFFFFFFFFu - 20; }
};

TEST_F(PauseAtTheWrapTest, PausesLastTheirTimeAcrossTheWrap) {
    lib().busy = 1;
    const uint32_t start = GetTickCount();
    pauseWhileBusy(50);
    EXPECT_GE(elapsed(start), 50u);
    EXPECT_LT(elapsed(start), 53u);
    const uint32_t again = GetTickCount();
    pauseAndPump(30);
    EXPECT_GE(elapsed(again), 30u);
    spinDelay(50);
    EXPECT_GE(elapsed(again), 80u);
}

}  // namespace
}  // namespace brisk::test
