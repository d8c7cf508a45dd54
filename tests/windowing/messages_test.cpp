#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

#include "windowing/windowing_fixture.h"

namespace brisk::test {
namespace {

constexpr UINT kAsk = WM_USER + 1;
constexpr UINT kAnswer = WM_USER + 2;

class MessagesTest : public WindowingTest {};

TEST_F(MessagesTest, BroadcastReachesEveryTopLevelWindowAndAnswersArriveBeforeItReturns) {
    const HWND asker = makeWindow();
    const HWND first = makeWindow();
    const HWND hidden = makeWindow();  // never shown: a broadcast reaches it all the same
    const HWND child = makeChild(first, 7);
    const HWND last = makeWindow(WS_VISIBLE);
    // Every receiver answers the asker with a sent message of its own, as a DDE server
    // answers an INITIATE.
    handler = [&](HWND window, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == kAsk && window != asker) SendMessage(wParam, kAnswer, window, 0);
        return std::nullopt;
    };

    EXPECT_EQ(SendMessage(HWND_BROADCAST, kAsk, asker, 0), 0);

    std::vector<HWND> askedInOrder;
    for (const Received& r : log) {
        if (r.message == kAsk) askedInOrder.push_back(r.window);
    }
    EXPECT_EQ(askedInOrder, (std::vector<HWND>{asker, first, hidden, last}));
    std::vector<WPARAM> answers;
    for (const Received& r : received(asker, kAnswer)) answers.push_back(r.wParam);
    EXPECT_EQ(answers, (std::vector<WPARAM>{first, hidden, last}));
    EXPECT_TRUE(received(child, kAsk).empty());
}

TEST_F(MessagesTest, PostedMessagesWaitForThePumpAndComeInOrder) {
    const HWND window = makeWindow();
    const HWND doomed = makeWindow();
    for (WPARAM i = 1; i <= 3; ++i) {
        ASSERT_TRUE(PostMessage(window, kAsk, i, 0));
        ASSERT_TRUE(PostMessage(doomed, kAsk, i, 0));
    }
    EXPECT_TRUE(received(window, kAsk).empty());
    DestroyWindow(doomed);
    EXPECT_FALSE(PostMessage(doomed, kAsk, 4, 0));
    EXPECT_FALSE(PostMessage(0, kAsk, 4, 0));

    pumpFor(10);

    std::vector<WPARAM> order;
    for (const Received& r : received(window, kAsk)) order.push_back(r.wParam);
    EXPECT_EQ(order, (std::vector<WPARAM>{1, 2, 3}));
    EXPECT_TRUE(received(doomed, kAsk).empty());
}

TEST_F(MessagesTest, PeekTakesPostedThenInputThenTimerTicks) {
    const HWND window = makeWindow(WS_VISIBLE);
    SetTimer(window, 9, 10, nullptr);
    advanceVirtualTime(50);
    injectKey('A');
    PostMessage(window, kAsk, 0, 0);

    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, kAsk);  // looked at, not taken
    std::vector<UINT> order;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) order.push_back(msg.message);
    EXPECT_EQ(order, (std::vector<UINT>{kAsk, WM_KEYDOWN, WM_KEYUP, WM_TIMER}));
}

TEST_F(MessagesTest, PeekFiltersByWindowWithItsChildrenAndByMessageRange) {
    const HWND parent = makeWindow();
    const HWND child = makeChild(parent, 1);
    const HWND other = makeWindow();
    PostMessage(other, kAsk, 1, 0);
    PostMessage(child, kAnswer, 2, 0);
    PostMessage(parent, kAsk, 3, 0);

    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, parent, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, child);
    ASSERT_TRUE(PeekMessage(&msg, 0, kAsk, kAsk, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1);
    EXPECT_FALSE(PeekMessage(&msg, other, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3);
}

TEST_F(MessagesTest, GetMessageIdlesUntilSomethingComesAndEndsOnQuit) {
    const HWND window = makeWindow();
    SetTimer(window, 1, 250, nullptr);
    const DWORD start = GetTickCount();
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.time - start, 250u);

    PostQuitMessage(3);
    PostMessage(window, kAsk, 0, 0);
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, kAsk);  // posted messages go before the quit
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3);
}

TEST_F(MessagesTest, TranslateMessagePostsTheCharacterOfAKey) {
    const HWND window = makeWindow(WS_VISIBLE);
    injectKey('Q');
    injectKey(VK_F1);
    pumpFor(5);
    const auto chars = received(window, WM_CHAR);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, 'q');
}

TEST_F(MessagesTest, CreateWindowSendsCreateInsideTheCallAndMinusOneRefusesTheWindow) {
    HWND seen = 0;
    int payload = 5;
    LPARAM createData = 0;
    handler = [&](HWND window, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_CREATE) return std::nullopt;
        seen = window;
        createData = lParam;
        EXPECT_TRUE(IsWindow(window));
        EXPECT_EQ(SetTimer(window, 1, 10, nullptr), 1);  // the window is usable already
        return payload == 5 ? 0 : -1;
    };
    const HWND made =
        CreateWindow(kClass, "made", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, kInstance, &payload);
    EXPECT_EQ(made, seen);
    EXPECT_EQ(FarPointerAddress(createData), &payload);

    payload = 6;
    EXPECT_EQ(
        CreateWindow(kClass, "refused", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, kInstance, &payload), 0);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(received(seen, WM_DESTROY).size(), 1u);
    EXPECT_EQ(activeTimers().size(), 1u);  // the refused window's timer went with it
}

TEST_F(MessagesTest, DestroyWindowTellsTheParentFirstAndTakesEverythingOfTheWindowAlong) {
    const HWND owner = makeWindow(WS_VISIBLE);
    const HWND owned = makeWindow(WS_OVERLAPPED, owner);
    const HWND child = makeChild(owner, 1);
    const HWND grandchild = makeChild(child, 2);
    SetTimer(owner, 1, 10, nullptr);
    SetTimer(child, 2, 10, nullptr);
    SetFocus(grandchild);
    SetCapture(child);
    PostMessage(child, kAsk, 0, 0);

    EXPECT_TRUE(DestroyWindow(owner));

    std::vector<std::pair<HWND, UINT>> endings;
    for (const Received& r : log) {
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY) {
            endings.emplace_back(r.window, r.message);
        }
    }
    EXPECT_EQ(endings, (std::vector<std::pair<HWND, UINT>>{{owned, WM_DESTROY},
                                                           {owned, WM_NCDESTROY},
                                                           {owner, WM_DESTROY},
                                                           {child, WM_DESTROY},
                                                           {grandchild, WM_DESTROY},
                                                           {grandchild, WM_NCDESTROY},
                                                           {child, WM_NCDESTROY},
                                                           {owner, WM_NCDESTROY}}));
    for (const HWND gone : {owner, owned, child, grandchild}) EXPECT_FALSE(IsWindow(gone));
    EXPECT_TRUE(activeTimers().empty());
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(GetCapture(), 0);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(DestroyWindow(owner));
}

TEST_F(MessagesTest, FindWindowLooksAcrossTopLevelWindowsByClassIgnoringCase) {
    EXPECT_EQ(FindWindow(kClass, nullptr), 0);
    const HWND window = makeWindow();
    makeChild(window, 1, 0, 0, 10, 10, "listbox");
    SetWindowText(window, "Title");
    EXPECT_EQ(FindWindow("TESTWINDOW", nullptr), window);
    EXPECT_EQ(FindWindow(kClass, "Title"), window);
    EXPECT_EQ(FindWindow(kClass, "Other"), 0);
    EXPECT_EQ(FindWindow("listbox", nullptr), 0);  // children are not looked at
    DestroyWindow(window);
    EXPECT_EQ(FindWindow(kClass, nullptr), 0);
}

TEST_F(MessagesTest, ClassesAndWindowsRefuseWhatCannotBeMade) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &DefWindowProc;
    wc.lpszClassName = "testwindow";
    EXPECT_EQ(RegisterClass(&wc), 0);  // exists, whatever the case
    wc.lpszClassName = "Fresh";
    injectFault(Fault::RegisterClass);
    EXPECT_EQ(RegisterClass(&wc), 0);
    EXPECT_NE(RegisterClass(&wc), 0);

    EXPECT_EQ(CreateWindow("NoSuchClass", "", 0, 0, 0, 1, 1, 0, 0, kInstance, nullptr), 0);
    EXPECT_EQ(CreateWindow(kClass, "", WS_CHILD, 0, 0, 1, 1, 0, 0, kInstance, nullptr), 0);
    injectFault(Fault::CreateWindow);
    EXPECT_EQ(makeWindow(), 0);
    EXPECT_NE(makeWindow(), 0);
    EXPECT_EQ(log.size(), 1u);  // only the window that was made heard of its creation

    EXPECT_FALSE(UnregisterClass(kClass, kInstance));  // a window of it is there
    EXPECT_FALSE(UnregisterClass("button", 0));        // predefined
    EXPECT_TRUE(UnregisterClass("fresh", 0));
    EXPECT_EQ(CreateWindow("Fresh", "", 0, 0, 0, 1, 1, 0, 0, kInstance, nullptr), 0);
}

TEST_F(MessagesTest, WindowTextGoesThroughTheWindowProcedure) {
    const HWND window = makeWindow();
    SetWindowText(window, "Hello");
    char buffer[4];
    EXPECT_EQ(GetWindowText(window, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "Hel");
    EXPECT_EQ(GetWindowTextLength(window), 5);
    EXPECT_EQ(received(window, WM_SETTEXT).size(), 1u);

    // A procedure that keeps WM_SETTEXT to itself keeps the text as it was.
    handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_SETTEXT) return TRUE;
        return std::nullopt;
    };
    SetWindowText(window, "Other");
    EXPECT_EQ(windowInfo(window)->text, "Hello");
}

}  // namespace
}  // namespace brisk::test
