#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

#include "platform/windowing/focus.h"
#include "platform/windowing/user_input.h"
#include "windowing/windowing_fixture.h"

namespace brisk::test {
namespace {

class InputTest : public WindowingTest {};

struct AltF4Case {
    const char* name;
    bool procedureTakesTheKey;
    bool focusOnAChild;
    bool destroyed;
};

void PrintTo(const AltF4Case& c, std::ostream* out) { *out << c.name; }

class AltF4Test : public InputTest, public ::testing::WithParamInterface<AltF4Case> {};

TEST_P(AltF4Test, AltF4ClosesAWindowUnlessItsProcedureTakesTheKey) {
    const HWND window = makeWindow(WS_VISIBLE);
    const HWND child = makeChild(window, 1);
    if (GetParam().focusOnAChild) SetFocus(child);
    handler = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (GetParam().procedureTakesTheKey && message == WM_SYSKEYDOWN && wParam == VK_F4) {
            return 0;
        }
        return std::nullopt;
    };
    injectKey(VK_F4, true);
    pumpFor(5);
    EXPECT_EQ(IsWindow(window), !GetParam().destroyed);
    const HWND keyWindow = GetParam().focusOnAChild ? child : window;
    ASSERT_FALSE(received(keyWindow, WM_SYSKEYDOWN).empty());
    EXPECT_EQ(received(window, WM_CLOSE).size(), GetParam().destroyed ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, AltF4Test,
                         ::testing::Values(AltF4Case{"PassedToDefWindowProc", false, false, true},
                                           AltF4Case{"TakenByTheProcedure", true, false, false},
                                           AltF4Case{"InAChildClosesTheTopLevelWindow", false, true,
                                                     true},
                                           AltF4Case{"TakenByTheChild", true, true, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(InputTest, KeysGoToTheFocusElseTheActiveWindowAsTheyAreTaken) {
    injectKey('A');  // nothing active yet when it is given, but taken after the show below
    const HWND first = makeWindow();
    ShowWindow(first, SW_SHOWNORMAL);
    EXPECT_EQ(GetFocus(), first);
    const HWND child = makeChild(first, 1);
    pumpFor(5);
    SetFocus(child);
    injectKey('B');
    pumpFor(5);
    SetFocus(0);
    injectKey('C');
    pumpFor(5);
    std::vector<std::pair<HWND, WPARAM>> keys;
    for (const Received& r : log) {
        if (r.message == WM_KEYDOWN) keys.emplace_back(r.window, r.wParam);
    }
    EXPECT_EQ(keys,
              (std::vector<std::pair<HWND, WPARAM>>{{first, 'A'}, {child, 'B'}, {first, 'C'}}));
}

TEST_F(InputTest, ActivationPassesToTheOwnerWhenAWindowGoes) {
    const HWND owner = makeWindow(WS_VISIBLE);
    const HWND other = makeWindow(WS_VISIBLE);
    const HWND owned = makeWindow(WS_VISIBLE, owner);
    EXPECT_EQ(GetFocus(), owned);
    DestroyWindow(owned);
    EXPECT_EQ(GetFocus(), owner);
    ShowWindow(owner, SW_HIDE);
    EXPECT_EQ(GetFocus(), other);
    DestroyWindow(other);
    EXPECT_EQ(GetFocus(), 0);
    injectKey('X');  // no window to take it: dropped
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

// A drawing desktop's own input: the user picks a window (a click on it, the window
// manager's focus), which becomes active when the queue is next looked at, ahead of the
// keys typed after it; a window that is disabled or hidden by then stays as it is.
TEST_F(InputTest, AQueuedActivationActivatesAShownEnabledWindowBeforeLaterKeys) {
    const HWND first = makeWindow(WS_VISIBLE);
    const HWND second = makeWindow(WS_VISIBLE);
    ASSERT_EQ(platform::windowing::activeWindow(), second);
    platform::windowing::queueActivation(first);
    platform::windowing::queueKeyToFocus('A', true, false);
    pumpFor(5);
    EXPECT_EQ(platform::windowing::activeWindow(), first);
    ASSERT_EQ(received(first, WM_KEYDOWN).size(), 1u);
    EXPECT_TRUE(received(second, WM_KEYDOWN).empty());

    EnableWindow(second, FALSE);
    platform::windowing::queueActivation(second);
    pumpFor(5);
    EXPECT_EQ(platform::windowing::activeWindow(), first);
    EnableWindow(second, TRUE);
    ShowWindow(second, SW_HIDE);
    platform::windowing::queueActivation(second);
    pumpFor(5);
    EXPECT_EQ(platform::windowing::activeWindow(), first);
}

TEST_F(InputTest, TheRightButtonGoesToTheWindowUnderThePointer) {
    const HWND window = makeWindow(WS_VISIBLE);
    const HWND child = makeChild(window, 1, 20, 10, 50, 40);
    injectRightButton(window, 30, 20);  // on the child
    injectRightButton(window, 5, 5);    // on the window itself
    pumpFor(5);
    const auto onChild = received(child, WM_RBUTTONDOWN);
    const auto onWindow = received(window, WM_RBUTTONDOWN);
    ASSERT_EQ(onChild.size(), 1u);
    EXPECT_EQ(onChild[0].lParam, MAKELPARAM(10, 10));
    ASSERT_EQ(onWindow.size(), 1u);
    EXPECT_EQ(onWindow[0].lParam, MAKELPARAM(5, 5));

    // With the capture set, the window holding it gets the mouse, in its own coordinates.
    SetCapture(child);
    injectRightButton(window, 5, 5);
    pumpFor(5);
    EXPECT_EQ(received(child, WM_RBUTTONDOWN).back().lParam,
              MAKELPARAM(static_cast<WORD>(-15), static_cast<WORD>(-5)));
    ReleaseCapture();

    ShowWindow(window, SW_HIDE);
    injectRightButton(window, 5, 5);  // a hidden window cannot be clicked
    pumpFor(5);
    EXPECT_EQ(received(window, WM_RBUTTONDOWN).size(), 1u);
}

TEST_F(InputTest, ADraggedWindowMovesUnlessItsProcedureRefuses) {
    const HWND window = makeWindow(WS_VISIBLE);
    injectMove(window, 30, 40);
    pumpFor(5);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
              (std::vector<int>{30, 40, 230, 190}));
    ASSERT_EQ(received(window, WM_MOVE).size(), 1u);
    EXPECT_EQ(received(window, WM_MOVE)[0].lParam, MAKELPARAM(30, 40));

    handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_SYSCOMMAND) return 0;
        return std::nullopt;
    };
    injectMove(window, 0, 0);
    pumpFor(5);
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 30);
}

TEST_F(InputTest, SetWindowPosObeysItsFlags) {
    const HWND back = makeWindow(WS_VISIBLE);
    const HWND front = makeWindow(WS_VISIBLE);
    const HWND child = makeChild(back, 1, 10, 20, 30, 40);
    struct Case {
        UINT flags;
        RECT expected;
        bool activated;
    };
    for (const Case c : {Case{SWP_NOSIZE | SWP_NOACTIVATE, {5, 6, 205, 156}, false},
                         Case{SWP_NOMOVE | SWP_NOACTIVATE, {100, 50, 107, 58}, false},
                         Case{SWP_NOSIZE, {5, 6, 205, 156}, true}}) {
        SCOPED_TRACE(c.flags);
        SetWindowPos(back, 0, 100, 50, 200, 150, 0);  // back where it was, and active
        SetFocus(front);
        SetWindowPos(back, 0, 5, 6, 7, 8, c.flags);
        RECT r;
        GetWindowRect(back, &r);
        EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int>{c.expected.left, c.expected.top, c.expected.right,
                                    c.expected.bottom}));
        EXPECT_EQ(GetFocus() == back, c.activated);
        EXPECT_EQ(FindWindow(kClass, nullptr), back);  // inserted after 0: on top
    }
    RECT r;
    GetWindowRect(child, &r);  // a child in screen coordinates
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
              (std::vector<int>{15, 26, 45, 66}));
    GetClientRect(child, &r);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
              (std::vector<int>{0, 0, 30, 40}));

    SetWindowPos(back, front, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(FindWindow(kClass, nullptr), front);
}

TEST_F(InputTest, CursorsFontMetricsAndStockObjects) {
    EXPECT_EQ(cursorName(currentCursor()), "arrow");
    const HCURSOR wait = LoadCursor(0, IDC_WAIT);
    const HCURSOR arrow = SetCursor(wait);
    EXPECT_EQ(cursorName(arrow), "arrow");
    EXPECT_EQ(cursorName(currentCursor()), "wait");
    EXPECT_EQ(SetCursor(arrow), wait);
    EXPECT_EQ(LoadCursor(kInstance, IDC_WAIT), 0);

    const HWND window = makeWindow();
    const HDC dc = GetDC(window);
    EXPECT_NE(dc, 0);
    const char text[2048] = {};
    const DWORD extent = GetTextExtent(dc, text, 2048);
    EXPECT_EQ(LOWORD(extent), 16384);
    EXPECT_EQ(HIWORD(extent), 16);
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_EQ(ReleaseDC(window, dc), 0);
    EXPECT_EQ(GetTextExtent(dc, text, 3), 0u);  // a released context measures nothing

    const HGDIOBJ grey = GetStockObject(LTGRAY_BRUSH);
    EXPECT_NE(grey, 0);
    EXPECT_NE(grey, GetStockObject(WHITE_BRUSH));
    EXPECT_NE(grey, GetStockObject(GRAY_BRUSH));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
}

}  // namespace
}  // namespace brisk::test
