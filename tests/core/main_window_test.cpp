// The main window procedure: the function-key refusal, the commands it ignores, the right
// button, destruction; and centring.
#include "library/core/reporting.h"
#include "support/library_fixture.h"

namespace brisk::test {
namespace {

using MainWindowTest = LibraryTest;

void expectRefusalBox(const MessageBoxRecord& box, HWND owner) {
    EXPECT_EQ(box.text, "Quit via DLL functions. Not function keys");
    EXPECT_EQ(box.caption, "Brisklane");
    EXPECT_EQ(box.style, MB_ICONEXCLAMATION);
    EXPECT_EQ(box.owner, owner);
}

TEST_F(MainWindowTest, AltF4IsRefusedAndTheWindowStays) {
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    const HWND main = lib().mainWindow;
    SetFocus(main);
    injectKey(VK_F4, true);
    runMessageLoop(50);
    ASSERT_EQ(boxes().size(), 1u);
    expectRefusalBox(boxes()[0], main);
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(FindWindow("Kwtalker", nullptr), main);

    EXPECT_EQ(SendMessage(main, WM_SYSKEYDOWN, VK_F14, 0), 0);
    ASSERT_EQ(boxes().size(), 2u);
    expectRefusalBox(boxes()[1], main);
}

TEST_F(MainWindowTest, OtherSystemKeysGetTheDefaultHandling) {
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    SendMessage(lib().mainWindow, WM_SYSKEYDOWN, VK_F1, 0);
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(IsWindow(lib().mainWindow));
}

TEST_F(MainWindowTest, CommandsOtherThanADoubleClickOnTheListDoNothing) {
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    const HWND main = lib().mainWindow;
    const HWND list = lib().monitorList;
    const LPARAM others[] = {MAKELPARAM(list, 1), MAKELPARAM(list, 0),
                             MAKELPARAM(static_cast<WORD>(list + 1), LBN_DBLCLK), 0};
    for (LPARAM lParam : others) EXPECT_EQ(SendMessage(main, WM_COMMAND, 1, lParam), 0);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(monitorLines().size(), 1u);
}

TEST_F(MainWindowTest, RightButtonAsksToResetOnlyWhenThereIsAList) {
    ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    EXPECT_EQ(SendMessage(lib().mainWindow, WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5)), 0);
    EXPECT_TRUE(boxes().empty());
    SERIALSHUTDOWN();

    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    desktop().scriptAnswer({IDYES});
    injectRightButton(lib().mainWindow, 4, 4);  // the client area outside the list
    runMessageLoop(20);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Confirm resetting the listbox");
    EXPECT_EQ(boxes()[0].style, MB_ICONQUESTION | MB_YESNO);
    EXPECT_EQ(boxes()[0].owner, lib().mainWindow);
    EXPECT_TRUE(monitorLines().empty());
}

TEST_F(MainWindowTest, DestructionStopsTheTimerAndRemovesTheList) {
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    const HWND list = lib().monitorList;
    SERIALSHUTDOWN();
    EXPECT_EQ(lib().monitorList, 0);
    EXPECT_FALSE(IsWindow(list));
    EXPECT_TRUE(activeTimers().empty());
}

struct CentringCase {
    int16_t width, height;
    int16_t left, top;
};

TEST_F(MainWindowTest, CentringTruncatesTowardZeroAndKeepsTheSize) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "CentringProbe";
    RegisterClass(&wc);
    // 640 x 480 screen.
    const CentringCase cases[] = {
        {500, 450, 70, 10},
        {501, 451, 69, 9},     // (139 / 2, 29 / 3)
        {701, 600, -30, -40},  // (-61 / 2, -120 / 3): toward zero, not down
        {640, 482, 0, 0},      // (0, -2 / 3)
    };
    for (const CentringCase& c : cases) {
        const HWND window = CreateWindow("CentringProbe", "", WS_CAPTION, 3, 4, c.width, c.height,
                                         0, 0, 0, nullptr);
        const HWND active = GetFocus();
        centerWindow(window);
        RECT rect{};
        GetWindowRect(window, &rect);
        EXPECT_EQ(rect.left, c.left) << c.width;
        EXPECT_EQ(rect.top, c.top) << c.height;
        EXPECT_EQ(rect.right - rect.left, c.width);
        EXPECT_EQ(rect.bottom - rect.top, c.height);
        EXPECT_EQ(GetFocus(), active);
        DestroyWindow(window);
    }
}

}  // namespace
}  // namespace brisk::test
