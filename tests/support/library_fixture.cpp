#include "support/library_fixture.h"

namespace brisk::test {

std::vector<std::string> LibraryTest::monitorLines() {
    if (state().monitorList == 0) return {};
    return listLines(state().monitorList);
}

void LibraryTest::runMessageLoop(uint32_t ms) {
    const uint32_t start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG msg;
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else {
            SystemIdle();
        }
    }
}

namespace {

constexpr UINT kActionsTimer = 7;
constexpr UINT kActionsPeriodMs = 1;

}  // namespace

TimedActions::TimedActions() : TestWindow("actions"), lastDue_(GetTickCount()) {
    SetTimer(window(), kActionsTimer, kActionsPeriodMs, nullptr);
}

TimedActions& TimedActions::then(uint32_t afterMs, std::function<void()> action) {
    lastDue_ += afterMs;
    actions_.push_back({lastDue_, std::move(action)});
    return *this;
}

LRESULT TimedActions::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_TIMER) return TestWindow::handle(message, wParam, lParam);
    // One action per tick: an action may run a modal loop in which the next is due.
    if (next_ < actions_.size() &&
        static_cast<int32_t>(GetTickCount() - actions_[next_].dueTick) >= 0) {
        const std::function<void()> run = actions_[next_++].run;
        run();
    }
    return 0;
}

HWND findDialog(const char* name) {
    for (HWND window : topLevelWindows()) {
        if (dialogTemplateName(window) == name) return window;
    }
    return 0;
}

std::string controlText(HWND dialog, int16_t id) {
    char text[64] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

}  // namespace brisk::test
