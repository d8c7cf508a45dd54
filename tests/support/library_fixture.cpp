#include "support/library_fixture.h"

#include <map>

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

constexpr const char* kActionsClass = "BriskTestActions";
constexpr UINT kActionsTimer = 7;
constexpr UINT kActionsPeriodMs = 1;

std::map<HWND, TimedActions*>& owners() {
    static std::map<HWND, TimedActions*> theOwners;
    return theOwners;
}

}  // namespace

TimedActions::TimedActions() : lastDue_(GetTickCount()) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &TimedActions::procedure;
    wc.lpszClassName = kActionsClass;
    RegisterClass(&wc);  // fails harmlessly when the class exists already
    window_ = CreateWindow(kActionsClass, "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    owners()[window_] = this;
    SetTimer(window_, kActionsTimer, kActionsPeriodMs, nullptr);
}

TimedActions::~TimedActions() {
    owners().erase(window_);
    if (IsWindow(window_)) DestroyWindow(window_);
}

TimedActions& TimedActions::then(uint32_t afterMs, std::function<void()> action) {
    lastDue_ += afterMs;
    actions_.push_back({lastDue_, std::move(action)});
    return *this;
}

void TimedActions::tick() {
    // One action per tick: an action may run a modal loop in which the next is due.
    if (next_ < actions_.size() &&
        static_cast<int32_t>(GetTickCount() - actions_[next_].dueTick) >= 0) {
        const std::function<void()> run = actions_[next_++].run;
        run();
    }
}

LRESULT TimedActions::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        if (auto found = owners().find(window); found != owners().end()) found->second->tick();
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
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
