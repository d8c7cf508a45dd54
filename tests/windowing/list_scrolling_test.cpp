// How a list box scrolls: scroll requests, paging keys, the sideways extent, the wheel, its
// scroll bars under the mouse, and its height cut to whole lines.
#include <brisklane/platform.h>

#include <brisklane/platform_control.hpp>
#include <string>

#include "windowing/windowing_fixture.h"

namespace brisk::test {
namespace {

// A list asked 100 high with a border: 6 lines of 16 fit, so it is cut to 98. Its vertical
// bar is at x 83..98, along the lines (y 1..96): the up arrow, the thumb's travel of 48 from
// y 17, the down arrow at y 81.
constexpr int16_t kBarX = 90;
constexpr int16_t kUpArrowY = 8;
constexpr int16_t kDownArrowY = 88;
constexpr int kRows = 6;

class ListScrollingTest : public WindowingTest {
protected:
    HWND makeList(int lines, DWORD style = WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY,
                  int16_t height = 100) {
        parent_ = makeWindow(WS_VISIBLE);
        const HWND list =
            makeChild(parent_, 3, 10, 10, 100, height, "listbox", style | LBS_HASSTRINGS);
        for (int i = 0; i < lines; ++i) {
            const std::string text = "line " + std::to_string(i);
            SendMessage(list, LB_ADDSTRING, 0, FarPointer(text.c_str()));
        }
        return list;
    }
    static LRESULT top(HWND list) { return SendMessage(list, LB_GETTOPINDEX, 0, 0); }
    static int16_t height(HWND list) {
        const RECT rect = windowInfo(list)->rect;
        return static_cast<int16_t>(rect.bottom - rect.top);
    }
    static void click(HWND list, UINT message, int16_t x, int16_t y) {
        injectMouse(list, message, 1, x, y);
        injectMouse(list, WM_LBUTTONUP, 0, x, y);
    }
    HWND parent_ = 0;
};

struct ScrollCase {
    const char* name;
    WPARAM request;
    int16_t position;
    int32_t from;
    int32_t to;
};

void PrintTo(const ScrollCase& c, std::ostream* out) { *out << c.name; }

class ScrollRequestTest : public ListScrollingTest,
                          public ::testing::WithParamInterface<ScrollCase> {};

// 20 lines, 6 in view: the view's top goes from 0 to 14.
TEST_P(ScrollRequestTest, MovesTheViewWithinTheLines) {
    const HWND list = makeList(20);
    ASSERT_EQ(SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(GetParam().from), 0), 0);
    ASSERT_EQ(top(list), GetParam().from);
    SendMessage(list, WM_VSCROLL, GetParam().request, MAKELPARAM(GetParam().position, 0));
    EXPECT_EQ(top(list), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ScrollRequestTest,
    ::testing::Values(ScrollCase{"LineDown", SB_LINEDOWN, 0, 0, 1},
                      ScrollCase{"LineUpAtTheTop", SB_LINEUP, 0, 0, 0},
                      ScrollCase{"LineUp", SB_LINEUP, 0, 5, 4},
                      ScrollCase{"PageDown", SB_PAGEDOWN, 0, 0, kRows},
                      ScrollCase{"PageDownToTheEnd", SB_PAGEDOWN, 0, 12, 14},
                      ScrollCase{"PageUp", SB_PAGEUP, 0, 10, 10 - kRows},
                      ScrollCase{"PageUpToTheTop", SB_PAGEUP, 0, 3, 0},
                      ScrollCase{"ThumbTrack", SB_THUMBTRACK, 9, 0, 9},
                      ScrollCase{"ThumbPositionPastTheEnd", SB_THUMBPOSITION, 30, 0, 14},
                      ScrollCase{"Top", SB_TOP, 0, 7, 0}, ScrollCase{"Bottom", SB_BOTTOM, 0, 0, 14},
                      ScrollCase{"EndScrollMovesNothing", SB_ENDSCROLL, 0, 3, 3}),
    [](const auto& info) { return info.param.name; });

TEST_F(ListScrollingTest, TopIndexIsSetOnlyToALineTheListHasAndAddingLinesKeepsTheView) {
    const HWND list = makeList(20);
    EXPECT_EQ(SendMessage(list, LB_SETTOPINDEX, 20, 0), LB_ERR);
    SendMessage(list, LB_SETTOPINDEX, 4, 0);
    SendMessage(list, LB_ADDSTRING, 0, FarPointer("more"));
    EXPECT_EQ(top(list), 4);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(top(list), 0);
}

TEST_F(ListScrollingTest, PageKeysMoveTheSelectionAPageKeepingALineOfTheLastView) {
    const HWND list = makeList(20);
    SetFocus(list);
    const auto press = [&](WPARAM key) {
        injectListKey(list, key);
        pumpFor(1);
    };
    press(VK_NEXT);
    EXPECT_EQ(listView(list)->selection, kRows - 1);
    EXPECT_EQ(top(list), 0);
    press(VK_NEXT);
    EXPECT_EQ(listView(list)->selection, 2 * (kRows - 1));
    EXPECT_EQ(top(list), 2 * (kRows - 1) - kRows + 1);
    press(VK_PRIOR);
    EXPECT_EQ(listView(list)->selection, kRows - 1);
    press(VK_PRIOR);
    press(VK_PRIOR);
    EXPECT_EQ(listView(list)->selection, 0);
    EXPECT_EQ(top(list), 0);
    press(VK_END);
    press(VK_NEXT);
    EXPECT_EQ(listView(list)->selection, 19);
    EXPECT_EQ(top(list), 14);
}

TEST_F(ListScrollingTest, SidewaysScrollingStopsWhereTheExtentEndsAtTheRightEdge) {
    // 98 inside the border, 16 of it the vertical bar: 82 of the extent of 400 in view.
    const HWND list = makeList(20);
    SendMessage(list, LB_SETHORIZONTALEXTENT, 400, 0);
    const auto left = [&] { return listView(list)->left; };
    SendMessage(list, WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(left(), 8);
    SendMessage(list, WM_HSCROLL, SB_PAGERIGHT, 0);
    EXPECT_EQ(left(), 8 + 82);
    SendMessage(list, WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_EQ(left(), 400 - 82);
    SendMessage(list, WM_HSCROLL, SB_PAGERIGHT, 0);
    EXPECT_EQ(left(), 400 - 82);
    SendMessage(list, WM_HSCROLL, SB_THUMBTRACK, MAKELPARAM(100, 0));
    EXPECT_EQ(left(), 100);

    // Left and Right scroll too; a narrower extent takes the view back within it.
    injectListKey(list, VK_LEFT);
    pumpFor(1);
    EXPECT_EQ(left(), 92);
    injectListKey(list, VK_RIGHT);
    injectListKey(list, VK_RIGHT);
    pumpFor(1);
    EXPECT_EQ(left(), 108);
    SendMessage(list, LB_SETHORIZONTALEXTENT, 120, 0);
    EXPECT_EQ(left(), 120 - 82);
    SendMessage(list, LB_SETHORIZONTALEXTENT, 50, 0);
    EXPECT_EQ(left(), 0);
    SendMessage(list, WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(left(), 0);
}

TEST_F(ListScrollingTest, TheHeightIsCutToWholeLinesUnlessTheStyleSaysNot) {
    EXPECT_EQ(height(makeList(0)), 6 * 16 + 2);
    EXPECT_EQ(height(makeList(0, WS_BORDER | LBS_NOINTEGRALHEIGHT)), 100);
    EXPECT_EQ(height(makeList(0, 0, 10)), 10);  // less than a line: left as it is

    // A horizontal bar, once it comes, takes room from the lines; the cut follows a resize.
    const HWND list = makeList(0, WS_BORDER | WS_HSCROLL, 110);
    EXPECT_EQ(height(list), 6 * 16 + 2);
    SendMessage(list, LB_SETHORIZONTALEXTENT, 400, 0);
    EXPECT_EQ(height(list), 16 + 5 * 16 + 2);
    MoveWindow(list, 10, 10, 100, 200, TRUE);
    EXPECT_EQ(height(list), 16 + 11 * 16 + 2);
}

TEST_F(ListScrollingTest, TwoQuickClicksOnAnArrowScrollTwoLinesAndAreNoDoubleClick) {
    const HWND list = makeList(20);
    click(list, WM_LBUTTONDOWN, kBarX, kDownArrowY);
    click(list, WM_LBUTTONDBLCLK, kBarX, kDownArrowY);
    pumpFor(5);
    EXPECT_EQ(top(list), 2);
    click(list, WM_LBUTTONDOWN, kBarX, kUpArrowY);
    pumpFor(5);
    EXPECT_EQ(top(list), 1);
    // Nothing selected, nothing told to the parent, no capture left behind.
    EXPECT_TRUE(received(parent_, WM_COMMAND).empty());
    EXPECT_EQ(listView(list)->selection, -1);
    EXPECT_EQ(GetCapture(), 0);

    // A click on a line still selects it, a double-click there still tells the parent.
    injectListDoubleClick(list, 3);
    pumpFor(5);
    const auto commands = received(parent_, WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(HIWORD(commands[1].lParam), LBN_DBLCLK);
    EXPECT_EQ(listView(list)->selection, 3);
}

TEST_F(ListScrollingTest, AHeldArrowRepeatsUntilLetGo) {
    const HWND list = makeList(100);
    injectMouse(list, WM_LBUTTONDOWN, 1, kBarX, kDownArrowY);
    pumpFor(300);
    EXPECT_EQ(top(list), 1);  // once at the press, then a pause
    pumpFor(400);
    const LRESULT held = top(list);
    EXPECT_GE(held, 5);
    injectMouse(list, WM_LBUTTONUP, 0, kBarX, kDownArrowY);
    pumpFor(500);
    EXPECT_EQ(top(list), held) << "it went on after the button was let go";

    // Held off the arrow, it waits; back on it, it goes on.
    injectMouse(list, WM_LBUTTONDOWN, 1, kBarX, kUpArrowY);
    injectMouse(list, WM_MOUSEMOVE, 1, 20, 40);
    pumpFor(1000);
    EXPECT_EQ(top(list), held - 1);
    injectMouse(list, WM_MOUSEMOVE, 1, kBarX, kUpArrowY);
    pumpFor(200);
    EXPECT_LT(top(list), held - 1);

    // A window disabled while the arrow is held (a modal box) never gets the release: the
    // repeat stops all the same.
    EnableWindow(parent_, FALSE);
    pumpFor(100);
    const LRESULT stopped = top(list);
    pumpFor(1000);
    EXPECT_EQ(top(list), stopped);
    EnableWindow(parent_, TRUE);
    pumpFor(1000);
    EXPECT_EQ(top(list), stopped);
}

TEST_F(ListScrollingTest, APageAreaScrollsAPageAndTheThumbFollowsADrag) {
    const HWND list = makeList(20);
    // Below the thumb (at y 17..32 at the top): a page down.
    click(list, WM_LBUTTONDOWN, kBarX, 60);
    pumpFor(5);
    EXPECT_EQ(top(list), kRows);

    // The thumb, now at 17 + 48 * 6 / 14 = 38, dragged to the end of its travel and past.
    injectMouse(list, WM_LBUTTONDOWN, 1, kBarX, 40);
    injectMouse(list, WM_MOUSEMOVE, 1, kBarX, 52);
    pumpFor(5);
    EXPECT_EQ(top(list), 10);
    EXPECT_EQ(GetCapture(), list);
    injectMouse(list, WM_MOUSEMOVE, 1, 300, 200);  // the capture keeps it beyond the list
    pumpFor(5);
    EXPECT_EQ(top(list), 14);
    injectMouse(list, WM_MOUSEMOVE, 1, kBarX, 0);
    injectMouse(list, WM_LBUTTONUP, 0, kBarX, 0);
    pumpFor(5);
    EXPECT_EQ(top(list), 0);
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_TRUE(received(parent_, WM_COMMAND).empty());
}

TEST_F(ListScrollingTest, TheWheelScrollsThreeLinesANotchAndAChildPassesItOn) {
    const HWND list = makeList(20);
    injectMouse(list, WM_MOUSEWHEEL, static_cast<WPARAM>(-WHEEL_DELTA), 20, 20);
    pumpFor(1);
    EXPECT_EQ(top(list), 3);
    injectMouse(list, WM_MOUSEWHEEL, static_cast<WPARAM>(-2 * WHEEL_DELTA), 20, 20);
    pumpFor(1);
    EXPECT_EQ(top(list), 9);
    injectMouse(list, WM_MOUSEWHEEL, static_cast<WPARAM>(WHEEL_DELTA), 20, 20);
    pumpFor(1);
    EXPECT_EQ(top(list), 6);

    // A static inside the list does not scroll: the list under it does.
    CreateWindow("static", "label", WS_CHILD | WS_VISIBLE, 2, 2, 30, 10, list, 0, 0, nullptr);
    injectMouse(list, WM_MOUSEWHEEL, static_cast<WPARAM>(WHEEL_DELTA), 5, 5);
    pumpFor(1);
    EXPECT_EQ(top(list), 3);
}

}  // namespace
}  // namespace brisk::test
