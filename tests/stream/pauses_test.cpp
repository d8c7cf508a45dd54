// The pauses: how long they last and when they take messages.
#include <memory>
#include <optional>
#include <ostream>
#include <string>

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

enum class Pause { WhileBusy, AndPump, Spin };

struct PauseCase {
    const char* name;
    Pause pause;
    uint32_t ms;
    bool busy;
    bool clearBusy;    // the probe's handler clears busy
    int posts;         // probe messages posted before the pause
    uint32_t postAt;   // or, when posts is 0, one posted this far into the pause
    uint32_t atLeast;  // the pause lasts at least this long
    uint32_t below;    // and less than this
    int handled;       // probe messages taken during the pause
};

void PrintTo(const PauseCase& c, std::ostream* out) { *out << c.name; }

void runPause(Pause pause, uint32_t ms) {
    switch (pause) {
        case Pause::WhileBusy:
            pauseWhileBusy(ms);
            break;
        case Pause::AndPump:
            pauseAndPump(ms);
            break;
        case Pause::Spin:
            spinDelay(ms);
            break;
    }
}

class PauseCases : public PauseTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseCases, LastsItsTimeAndTakesWhatItShould) {
    const PauseCase& c = GetParam();
    lib().busy = c.busy ? 1 : 0;
    probe_->clearBusy = c.clearBusy;
    for (int i = 0; i < c.posts; ++i) post();
    std::optional<TimedActions> actions;  // only where a probe is posted during the pause
    if (c.posts == 0) actions.emplace().then(c.postAt, [this] { post(); });
    const uint32_t start = GetTickCount();
    runPause(c.pause, c.ms);
    EXPECT_GE(elapsed(start), c.atLeast);
    EXPECT_LT(elapsed(start), c.below);
    EXPECT_EQ(probe_->handled, c.handled);
    // What the pause did not take is still waiting.
    EXPECT_EQ(probeStillQueued(), c.posts > c.handled);
}

// Each row: name, pause, its length, busy, the handler clears busy, posts, post at, lasts at
// least, lasts below, messages taken.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Pauses, PauseCases, ::testing::Values(
    PauseCase{"WithBusyClearAPauseReturnsAtOnceTakingNothing", Pause::WhileBusy,   10, false, false, 1,   0,   0,   2, 0},
    PauseCase{"AZeroLengthPauseWhileBusyEndsAtOnce",           Pause::WhileBusy,    0, true,  false, 1,   0,   0,   2, 0},
    PauseCase{"AZeroLengthPauseAndPumpEndsAtOnce",             Pause::AndPump,      0, true,  false, 1,   0,   0,   2, 0},
    PauseCase{"WhileBusyAPauseLastsItsTimeAndDispatches",      Pause::WhileBusy,   50, true,  false, 2,   0,  50,  53, 2},
    PauseCase{"AHandlerThatClearsBusyEndsThePause",            Pause::WhileBusy, 1000, true,  true,  0,  20,  20,  25, 1},
    PauseCase{"PauseAndPumpRunsItsWholeTimeWhateverBusySays",  Pause::AndPump,     40, false, true,  3,   0,  40,  43, 3},
    PauseCase{"SpinDelayTakesNoMessage",                       Pause::Spin,       200, true,  false, 1,   0, 200, 202, 0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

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
