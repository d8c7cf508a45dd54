#include "windowing/windowing_fixture.h"

#include "platform/clock/scheduler.h"

namespace brisk::test {
namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const DialogControl kControls[] = {
    {"static", "Text", WindowingTest::kText, kChild | SS_LEFT, 4, 4, 60, 8},
    {"button", "&OK", IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 4, 20, 30, 12},
    {"button", "&Other", WindowingTest::kOther, kChild | BS_PUSHBUTTON | WS_TABSTOP, 40, 20, 30,
     12},
    {"listbox", nullptr, WindowingTest::kList,
     kChild | WS_BORDER | LBS_NOTIFY | LBS_HASSTRINGS | WS_TABSTOP, 4, 36, 80, 40},
};
const DialogTemplate kTemplate = {
    "Test dialog", WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME, 10, 20, 100, 80, "System", 8,
    kControls,     static_cast<int16_t>(std::size(kControls))};

}  // namespace

WindowingTest::Handler WindowingTest::handler;
std::vector<Received> WindowingTest::log;
DialogTest::DialogHandler DialogTest::dialogHandler;
std::vector<Received> DialogTest::dialogLog;

void WindowingTest::SetUp() {
    PlatformTest::SetUp();
    handler = nullptr;
    log.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = &procedure;
    wc.hInstance = kInstance;
    wc.lpszClassName = kClass;
    ASSERT_NE(RegisterClass(&wc), 0);
    ASSERT_TRUE(RegisterDialogTemplate(kInstance, kDialog, &kTemplate));
}

void WindowingTest::TearDown() {
    handler = nullptr;
    PlatformTest::TearDown();
}

HWND WindowingTest::makeWindow(DWORD style, HWND owner) {
    return CreateWindow(kClass, "window", style, 100, 50, 200, 150, owner, 0, kInstance, nullptr);
}

HWND WindowingTest::makeChild(HWND parent, int16_t id, int16_t x, int16_t y, int16_t width,
                              int16_t height, const char* className, DWORD style) {
    return CreateWindow(className, "child", WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                        parent, static_cast<HMENU>(id), kInstance, nullptr);
}

void WindowingTest::pumpFor(uint32_t ms) {
    const uint64_t end = platformMicros() + uint64_t{ms} * 1000;
    MSG msg;
    for (;;) {
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else if (platformMicros() < end) {
            SystemIdle();
        } else {
            return;
        }
    }
}

std::vector<Received> WindowingTest::received(HWND window, UINT message) {
    std::vector<Received> out;
    for (const Received& r : log) {
        if (r.window == window && r.message == message) out.push_back(r);
    }
    return out;
}

LRESULT WindowingTest::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    log.push_back({window, message, wParam, lParam, platform::tickAt(platform::nowMicros())});
    if (handler) {
        if (const std::optional<LRESULT> result = handler(window, message, wParam, lParam)) {
            return *result;
        }
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void DialogTest::SetUp() {
    WindowingTest::SetUp();
    dialogHandler = nullptr;
    dialogLog.clear();
}

BOOL DialogTest::dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    dialogLog.push_back({dialog, message, wParam, lParam, platform::tickAt(platform::nowMicros())});
    return dialogHandler ? dialogHandler(dialog, message, wParam, lParam) : FALSE;
}

std::vector<WPARAM> DialogTest::commands() {
    std::vector<WPARAM> out;
    for (const Received& r : dialogLog) {
        if (r.message == WM_COMMAND) out.push_back(r.wParam);
    }
    return out;
}

}  // namespace brisk::test
