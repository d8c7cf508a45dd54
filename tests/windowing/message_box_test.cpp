#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

#include "windowing/windowing_fixture.h"

namespace brisk::test {
namespace {

class MessageBoxTest : public WindowingTest {};

TEST_F(MessageBoxTest, WithoutAScriptBoxesAreAnsweredAtOnceAndRecorded) {
    const HWND owner = makeWindow();
    const DWORD start = GetTickCount();
    EXPECT_EQ(MessageBox(owner, "Saved", "Brisklane", MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(MessageBox(0, "Really?", nullptr, MB_ICONQUESTION | MB_YESNO), IDNO);
    const auto& boxes = desktop().boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].text, "Saved");
    EXPECT_EQ(boxes[0].caption, "Brisklane");
    EXPECT_EQ(boxes[0].style, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[0].answer, IDOK);
    EXPECT_EQ(boxes[0].shownAt, start);
    EXPECT_EQ(boxes[1].caption, "Error");
    EXPECT_EQ(boxes[1].answer, IDNO);
    desktop().clearBoxes();
    EXPECT_TRUE(desktop().boxes().empty());
}

TEST_F(MessageBoxTest, AHeldBoxKeepsTimersRunningWithItsOwnerDisabled) {
    const HWND owner = makeWindow(WS_VISIBLE);
    SetTimer(owner, 1, 10, nullptr);
    std::vector<BOOL> ownerEnabledAtTicks;
    handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_TIMER) ownerEnabledAtTicks.push_back(IsWindowEnabled(owner));
        return std::nullopt;
    };
    desktop().scriptAnswers({{IDYES, 500}, {IDCANCEL}});

    const DWORD start = GetTickCount();
    EXPECT_EQ(MessageBox(owner, "Go on?", "Brisklane", MB_YESNO), IDYES);
    EXPECT_GE(GetTickCount() - start, 500u);
    // Every tick due while it was up, 10 to 490 ms, found the owner disabled.
    EXPECT_EQ(ownerEnabledAtTicks, std::vector<BOOL>(49, FALSE));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetFocus(), owner);  // the keyboard comes back to the owner

    const DWORD second = GetTickCount();
    EXPECT_EQ(MessageBox(owner, "Next", "Brisklane", MB_OKCANCEL), IDCANCEL);
    EXPECT_LE(GetTickCount() - second, 1u);
    EXPECT_EQ(desktop().boxes()[0].answer, IDYES);
    EXPECT_EQ(desktop().boxes()[1].answer, IDCANCEL);
}

TEST_F(MessageBoxTest, ABoxShownWhileAnotherIsHeldTakesTheNextAnswer) {
    const HWND window = makeWindow();
    SetTimer(window, 1, 100, nullptr);
    DWORD innerAnsweredAt = 0;
    handler = [&](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_TIMER && innerAnsweredAt == 0) {
            KillTimer(w, 1);
            EXPECT_EQ(MessageBox(w, "Inner", "Brisklane", MB_YESNO), IDNO);
            innerAnsweredAt = GetTickCount();
        }
        return std::nullopt;
    };
    desktop().scriptAnswers({{IDYES, 1000}, {IDNO, 200}});
    const DWORD start = GetTickCount();
    EXPECT_EQ(MessageBox(0, "Outer", "Brisklane", MB_YESNO), IDYES);
    const DWORD outerAnsweredAt = GetTickCount();
    EXPECT_NEAR(static_cast<double>(innerAnsweredAt - start), 300, 2);
    EXPECT_NEAR(static_cast<double>(outerAnsweredAt - start), 1000, 2);
    ASSERT_EQ(desktop().boxes().size(), 2u);
    EXPECT_EQ(desktop().boxes()[0].text, "Outer");
    EXPECT_EQ(desktop().boxes()[0].answer, IDYES);
    EXPECT_EQ(desktop().boxes()[1].answer, IDNO);
}

TEST_F(MessageBoxTest, AQuitTakenWhileABoxIsUpIsPostedAgainAfterIt) {
    const HWND window = makeWindow();
    desktop().scriptAnswer({IDOK, 50});
    PostQuitMessage(4);
    PostMessage(window, WM_USER, 0, 0);
    MessageBox(window, "Busy", "Brisklane", MB_OK);
    EXPECT_EQ(received(window, WM_USER).size(), 1u);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 4);
}

}  // namespace
}  // namespace brisk::test
