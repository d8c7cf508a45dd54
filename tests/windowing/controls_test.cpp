#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

#include <string>

#include "windowing/windowing_fixture.h"

namespace brisk::test {
namespace {

class ControlsTest : public WindowingTest {
protected:
    HWND makeList(HWND parent, DWORD style, int lines = 0) {
        const HWND list = makeChild(parent, 3, 0, 0, 100, 64, "listbox", style | LBS_HASSTRINGS);
        for (int i = 0; i < lines; ++i) add(list, ("line " + std::to_string(i)).c_str());
        return list;
    }
    static LRESULT add(HWND list, const char* text) {
        return SendMessage(list, LB_ADDSTRING, 0, FarPointer(text));
    }
    // The notification codes of the WM_COMMANDs the parent got from a control.
    std::vector<WORD> notifications(HWND parent, HWND control) {
        std::vector<WORD> codes;
        for (const Received& r : received(parent, WM_COMMAND)) {
            EXPECT_EQ(LOWORD(r.lParam), control);
            codes.push_back(HIWORD(r.lParam));
        }
        return codes;
    }
};

TEST_F(ControlsTest, AButtonTellsItsParentWhenClickedButNotWhileItOrTheParentIsDisabled) {
    const HWND parent = makeWindow(WS_VISIBLE);
    const HWND button = makeChild(parent, 5, 10, 10, 40, 20, "button", BS_PUSHBUTTON);
    injectClick(button);
    pumpFor(5);
    EXPECT_EQ(GetFocus(), button);
    injectKey(VK_SPACE);  // the space bar presses the button with the focus
    pumpFor(5);
    const auto clicks = received(parent, WM_COMMAND);
    ASSERT_EQ(clicks.size(), 2u);
    for (const Received& click : clicks) {
        EXPECT_EQ(click.wParam, 5);
        EXPECT_EQ(click.lParam, MAKELPARAM(button, BN_CLICKED));
    }

    EnableWindow(button, FALSE);
    injectClick(button);
    pumpFor(5);
    EnableWindow(button, TRUE);
    EnableWindow(parent, FALSE);
    injectClick(button);
    pumpFor(5);
    EXPECT_EQ(received(parent, WM_COMMAND).size(), 2u);
}

TEST_F(ControlsTest, AListBoxKeepsItsLinesInOrderOrSorted) {
    const HWND parent = makeWindow();
    const HWND list = makeList(parent, 0);
    EXPECT_EQ(add(list, "b"), 0);
    EXPECT_EQ(add(list, "a"), 1);
    EXPECT_EQ(add(list, ""), 2);
    EXPECT_EQ(listLines(list), (std::vector<std::string>{"b", "a", ""}));
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 3);
    char buffer[8];
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 1, FarPointer(buffer)), 1);
    EXPECT_STREQ(buffer, "a");
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 0, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 3, FarPointer(buffer)), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 3, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, 0), LB_ERR);

    SendMessage(list, LB_SETHORIZONTALEXTENT, 16384, 0);
    EXPECT_EQ(SendMessage(list, LB_GETHORIZONTALEXTENT, 0, 0), 16384);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_TRUE(listLines(list).empty());
    EXPECT_EQ(listHorizontalExtent(list), 16384);

    const HWND sorted = makeList(parent, LBS_SORT);
    EXPECT_EQ(add(sorted, "b"), 0);
    EXPECT_EQ(add(sorted, "C"), 1);
    EXPECT_EQ(add(sorted, "a"), 0);
    EXPECT_EQ(listLines(sorted), (std::vector<std::string>{"a", "b", "C"}));
}

TEST_F(ControlsTest, AFullListBoxRefusesMoreLinesAndKeepsNone) {
    const HWND list = makeList(makeWindow(), 0, LB_MAXLINES);
    EXPECT_EQ(add(list, "one too many"), LB_ERRSPACE);
    const auto lines = listLines(list);
    ASSERT_EQ(lines.size(), static_cast<size_t>(LB_MAXLINES));
    EXPECT_EQ(lines.back(), "line " + std::to_string(LB_MAXLINES - 1));
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(add(list, "again"), 0);
}

TEST_F(ControlsTest, ADoubleClickOnALineNotifiesTheParentOnlyWithNotify) {
    const HWND parent = makeWindow(WS_VISIBLE);
    const HWND quiet = makeList(parent, 0, 3);
    injectListDoubleClick(quiet, 1);
    pumpFor(5);
    EXPECT_TRUE(received(parent, WM_COMMAND).empty());

    // Line 10 of a list that shows four: scrolled into view, selected, double-clicked.
    const HWND list = makeList(parent, LBS_NOTIFY, 20);
    injectListDoubleClick(list, 10);
    injectListDoubleClick(list, 20);  // no such line
    pumpFor(5);
    EXPECT_EQ(notifications(parent, list), (std::vector<WORD>{LBN_SELCHANGE, LBN_DBLCLK}));
    EXPECT_EQ(received(parent, WM_COMMAND)[0].wParam, 3);
}

struct KeyToItemCase {
    const char* name;
    LRESULT answer;            // the parent's answer to WM_VKEYTOITEM
    std::vector<WORD> carets;  // the caret line each WM_VKEYTOITEM reported
    size_t selectionChanges;
};

void PrintTo(const KeyToItemCase& c, std::ostream* out) { *out << c.name; }

class ListKeysTest : public ControlsTest, public ::testing::WithParamInterface<KeyToItemCase> {};

TEST_P(ListKeysTest, TheParentsAnswerToAKeyDecidesWhatTheListDoes) {
    const HWND parent = makeWindow(WS_VISIBLE);
    const HWND list = makeList(parent, LBS_NOTIFY | LBS_WANTKEYBOARDINPUT, 6);
    handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_VKEYTOITEM) return GetParam().answer;
        return std::nullopt;
    };
    injectListKey(list, VK_DOWN);
    injectListKey(list, VK_DOWN);
    pumpFor(5);
    std::vector<WORD> carets;
    for (const Received& r : received(parent, WM_VKEYTOITEM)) {
        EXPECT_EQ(r.wParam, VK_DOWN);
        EXPECT_EQ(LOWORD(r.lParam), list);
        carets.push_back(HIWORD(r.lParam));
    }
    EXPECT_EQ(carets, GetParam().carets);
    EXPECT_EQ(notifications(parent, list).size(), GetParam().selectionChanges);
}

INSTANTIATE_TEST_SUITE_P(Answers, ListKeysTest,
                         ::testing::Values(KeyToItemCase{"ListActs", -1, {0, 1}, 2},
                                           KeyToItemCase{"ParentDidAll", -2, {0, 0}, 0},
                                           KeyToItemCase{"ListActsFromLine", 3, {0, 4}, 1}),
                         [](const auto& info) { return info.param.name; });

const char* const kRows[] = {"##", "##"};
const IconResource kIcon = {2, 2, kRows};

TEST_F(ControlsTest, IconsAreFoundByModuleAndNameAndShownByIconStaticsAndClasses) {
    ASSERT_TRUE(RegisterIcon(kInstance, "Kwtalker", &kIcon));
    EXPECT_FALSE(RegisterIcon(kInstance, "KWTALKER", &kIcon));
    const HICON icon = LoadIcon(kInstance, "KWTALKER");
    EXPECT_NE(icon, 0);
    EXPECT_EQ(LoadIcon(kInstance, "kwtalker"), icon);
    EXPECT_EQ(LoadIcon(kInstance, "OTHER"), 0);
    EXPECT_EQ(LoadIcon(kInstance + 1, "KWTALKER"), 0);
    const HICON system = LoadIcon(0, IDI_APPLICATION);
    EXPECT_NE(system, 0);
    EXPECT_NE(system, icon);

    // An icon static shows the icon its text names, from its own module.
    const HWND parent = makeWindow();
    const HWND picture = CreateWindow("static", "kwtalker", WS_CHILD | SS_ICON, 0, 0, 36, 40,
                                      parent, 0, kInstance, nullptr);
    EXPECT_EQ(windowInfo(picture)->icon, icon);
    EXPECT_EQ(windowInfo(picture)->text, "kwtalker");

    // A class keeps the icon and background it was registered with.
    WNDCLASS wc{};
    wc.lpfnWndProc = &DefWindowProc;
    wc.hIcon = icon;
    wc.hbrBackground = GetStockObject(LTGRAY_BRUSH);
    wc.lpszClassName = "Pictured";
    RegisterClass(&wc);
    const auto info = windowInfo(CreateWindow("Pictured", "", 0, 0, 0, 9, 9, 0, 0, 0, nullptr));
    EXPECT_EQ(info->classIcon, icon);
    EXPECT_EQ(info->classBackground, GetStockObject(LTGRAY_BRUSH));
    EXPECT_EQ(info->classCursor, 0);
}

// A desktop that hears of changes as a drawing desktop would.
class WatchingDesktop : public HeadlessDesktop {
public:
    std::vector<HWND> changed;
    std::vector<std::pair<HWND, std::string>> added;
    void windowChanged(HWND window) override { changed.push_back(window); }
    void listLineAdded(HWND list, const std::string& line) override {
        added.emplace_back(list, line);
    }
};

TEST_F(ControlsTest, TheDesktopHearsOfChangesWhereTheyHappen) {
    auto watching = std::make_shared<WatchingDesktop>();
    PlatformConfig config;
    config.clock = ClockKind::Virtual;
    config.desktop = watching;
    platformStart(config);
    WNDCLASS wc{};
    wc.lpfnWndProc = &DefWindowProc;
    wc.lpszClassName = "Plain";
    RegisterClass(&wc);

    const HWND window = CreateWindow("Plain", "", WS_OVERLAPPED, 0, 0, 50, 50, 0, 0, 0, nullptr);
    const HWND list = CreateWindow("listbox", "", WS_CHILD, 0, 0, 50, 50, window, 0, 0, nullptr);
    watching->changed.clear();
    SendMessage(list, LB_ADDSTRING, 0, FarPointer("first"));
    SetWindowText(window, "Title");
    ShowWindow(window, SW_SHOWNORMAL);
    MoveWindow(window, 5, 5, 50, 50, TRUE);
    EXPECT_EQ(watching->added, (std::vector<std::pair<HWND, std::string>>{{list, "first"}}));
    EXPECT_EQ(watching->changed, (std::vector<HWND>{window, window, window}));

    // A button held down and let go, and the focus moving between controls, are drawn at once.
    const HWND button = CreateWindow("button", "OK", WS_CHILD | WS_VISIBLE, 0, 0, 20, 10, window,
                                     0, 0, nullptr);
    watching->changed.clear();
    injectMouse(button, WM_LBUTTONDOWN, 1, 5, 5);
    pumpFor(1);
    EXPECT_EQ(watching->changed, (std::vector<HWND>{button, button}));  // the focus, the press
    watching->changed.clear();
    injectMouse(button, WM_LBUTTONUP, 0, 5, 5);
    pumpFor(1);
    EXPECT_EQ(watching->changed, (std::vector<HWND>{button}));
    watching->changed.clear();
    SetFocus(list);
    EXPECT_EQ(watching->changed, (std::vector<HWND>{button, list}));

    DestroyWindow(window);
    EXPECT_EQ(watching->changed.back(), window);
    EXPECT_EQ(headless(), watching.get());
}

}  // namespace
}  // namespace brisk::test
