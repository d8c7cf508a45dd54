#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

#include <string>

#include "windowing/windowing_fixture.h"

namespace brisk::test {
namespace {

constexpr UINT kEndTimer = 5;

class DialogsTest : public DialogTest {
protected:
    // A procedure that ends the dialog with the id of the first command it gets.
    static BOOL endOnCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_INITDIALOG) return TRUE;
        if (message != WM_COMMAND) return FALSE;
        EndDialog(dialog, static_cast<int16_t>(wParam));
        return TRUE;
    }
};

TEST_F(DialogsTest, AModalDialogDisablesItsOwnerAndKeepsTimersRunningUntilItEnds) {
    const HWND owner = makeWindow(WS_VISIBLE);
    const HWND ownerButton = makeChild(owner, 9, 0, 0, 40, 20, "button");
    SetTimer(owner, 1, 10, nullptr);
    HWND dialog = 0;
    bool ownerEnabledInside = true;
    bool focusOnOk = false;
    dialogHandler = [&](HWND d, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG) {
            dialog = d;
            ownerEnabledInside = IsWindowEnabled(owner);
            SetTimer(d, kEndTimer, 1000, nullptr);
            injectClick(ownerButton);  // the owner takes no input while the dialog is up
            return TRUE;
        }
        if (message == WM_TIMER) {
            focusOnOk = GetFocus() == GetDlgItem(d, IDOK);  // the first tab stop
            EndDialog(d, 42);
        }
        return FALSE;
    };

    EXPECT_EQ(DialogBox(kInstance, kDialog, owner, &dialogProcedure), 42);

    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_TRUE(focusOnOk);
    EXPECT_GE(received(owner, WM_TIMER).size(), 99u);
    EXPECT_TRUE(received(owner, WM_COMMAND).empty());
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetFocus(), owner);
}

TEST_F(DialogsTest, AQuestionFromAModalDialogKeepsTheDialogsTimerTicking) {
    // As a dialing dialog does: its own timer counts, Escape asks whether to stop, and the
    // dialog ends only on Yes. The user presses Escape at 2.5 s (No) and at 5 s (Yes after
    // thinking for 3 s).
    const HWND owner = makeWindow(WS_VISIBLE);
    SetTimer(owner, 7, 2500, nullptr);
    handler = [&](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_TIMER) injectKey(VK_ESCAPE);
        if (message == WM_TIMER && received(w, WM_TIMER).size() == 2) KillTimer(w, 7);
        return std::nullopt;
    };
    desktop().scriptAnswers({{IDNO}, {IDYES, 3000}});
    const DWORD start = GetTickCount();
    dialogHandler = [&](HWND d, UINT message, WPARAM wParam, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG) {
            SetTimer(d, 2, 1000, nullptr);
            SetFocus(GetDlgItem(d, kOther));
            return FALSE;
        }
        if (message == WM_COMMAND && wParam == static_cast<WPARAM>(IDCANCEL) &&
            MessageBox(d, "Stop?", "Brisklane", MB_ICONQUESTION | MB_YESNO) == IDYES) {
            EndDialog(d, 0);
        }
        return FALSE;
    };

    EXPECT_EQ(DialogBox(kInstance, kDialog, owner, &dialogProcedure), 0);

    std::vector<DWORD> ticks;
    for (const Received& r : dialogLog) {
        if (r.message == WM_TIMER) ticks.push_back(r.tick - start);
    }
    EXPECT_EQ(ticks, (std::vector<DWORD>{1000, 2000, 3000, 4000, 5000, 6000, 7000}));
    ASSERT_EQ(desktop().boxes().size(), 2u);
    EXPECT_EQ(desktop().boxes()[0].shownAt - start, 2500u);
    EXPECT_EQ(desktop().boxes()[1].shownAt - start, 5000u);
    EXPECT_EQ(desktop().boxes()[1].owner, dialogLog.front().window);
}

struct KeyCase {
    const char* name;
    std::vector<std::pair<WPARAM, bool>> keys;  // key, with Alt
    int16_t command;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class DialogKeysTest : public DialogsTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeysTest, KeysInAModalDialogPressItsButtons) {
    for (const auto& [key, alt] : GetParam().keys) injectKey(key, alt);
    EXPECT_EQ(DialogBox(kInstance, kDialog, 0, &endOnCommand), GetParam().command);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeysTest,
    ::testing::Values(KeyCase{"EnterPressesTheDefaultButton", {{VK_RETURN, false}}, IDOK},
                      KeyCase{"EscapeCancels", {{VK_ESCAPE, false}}, IDCANCEL},
                      KeyCase{"EnterPressesTheFocusedButton",
                              {{VK_TAB, false}, {VK_RETURN, false}},
                              WindowingTest::kOther},
                      KeyCase{"EnterInTheListPressesTheDefault",
                              {{VK_TAB, false}, {VK_TAB, false}, {VK_RETURN, false}},
                              IDOK},
                      KeyCase{
                          "TabWrapsAround",
                          {{VK_TAB, false}, {VK_TAB, false}, {VK_TAB, false}, {VK_SPACE, false}},
                          IDOK},
                      KeyCase{"AltF4ClosesAsCancel", {{VK_F4, true}}, IDCANCEL}),
    [](const auto& info) { return info.param.name; });

TEST_F(DialogsTest, KeysDoNothingSpecialInAModelessDialogPumpedByAPlainLoop) {
    dialogHandler = &endOnCommand;
    const HWND dialog = CreateDialog(kInstance, kDialog, 0, &dialogProcedure);
    ASSERT_NE(dialog, 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
    injectKey(VK_RETURN);
    injectKey(VK_ESCAPE);
    pumpFor(10);
    EXPECT_TRUE(commands().empty());

    // A loop that asks IsDialogMessage first gets them.
    injectKey(VK_ESCAPE);
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessage(dialog, &msg)) DispatchMessage(&msg);
    }
    EXPECT_EQ(commands(), (std::vector<WPARAM>{static_cast<WPARAM>(IDCANCEL)}));
    EXPECT_TRUE(IsWindow(dialog));  // EndDialog only hides a modeless dialog
    EXPECT_FALSE(IsWindowVisible(dialog));
    DestroyWindow(dialog);
}

TEST_F(DialogsTest, TheDefaultButtonFollowsTheFocusAmongPushButtonsAndReturnsAfter) {
    const HWND dialog = CreateDialog(kInstance, kDialog, 0, &dialogProcedure);
    ASSERT_NE(dialog, 0);
    const auto isDefault = [&](int16_t id) {
        return (windowInfo(GetDlgItem(dialog, id))->style & 0x000F) == BS_DEFPUSHBUTTON;
    };
    const auto tab = [&] {
        injectKey(VK_TAB);
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessage(dialog, &msg)) DispatchMessage(&msg);
        }
    };
    EXPECT_TRUE(isDefault(IDOK));
    EXPECT_FALSE(isDefault(kOther));
    tab();  // to Other
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kOther));
    EXPECT_TRUE(isDefault(kOther));
    EXPECT_FALSE(isDefault(IDOK));
    tab();  // to the list: OK is the default again
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kList));
    EXPECT_TRUE(isDefault(IDOK));
    EXPECT_FALSE(isDefault(kOther));
    // A click on a button is a focus change like Tab.
    injectClick(GetDlgItem(dialog, kOther));
    pumpFor(5);
    EXPECT_TRUE(isDefault(kOther));
    DestroyWindow(dialog);
}

const DialogControl kBrokenControls[] = {
    {"combobox", "", 1, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10},
};
const DialogTemplate kBroken = {"Broken", WS_POPUP, 0, 0, 50, 50, "System", 8, kBrokenControls, 1};

TEST_F(DialogsTest, DialogsThatCannotBeMadeGiveMinusOneOrNone) {
    ASSERT_TRUE(RegisterDialogTemplate(kInstance, "BROKEN", &kBroken));
    const HWND owner = makeWindow(WS_VISIBLE);
    struct Case {
        const char* templateName;
        bool fault;
    };
    for (const Case c :
         {Case{"NO_SUCH_DIALOG", false}, Case{kDialog, true}, Case{"BROKEN", false}}) {
        SCOPED_TRACE(std::string(c.templateName) + (c.fault ? " with a fault" : ""));
        if (c.fault) injectFault(Fault::CreateDialog);
        EXPECT_EQ(DialogBox(kInstance, c.templateName, owner, &dialogProcedure), -1);
        if (c.fault) injectFault(Fault::CreateDialog);
        EXPECT_EQ(CreateDialog(kInstance, c.templateName, owner, &dialogProcedure), 0);
        EXPECT_EQ(topLevelWindows(), (std::vector<HWND>{owner}));
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    EXPECT_TRUE(dialogLog.empty());  // no procedure ever ran
    EXPECT_EQ(DialogBox(kInstance, kDialog, 0x7777, &dialogProcedure), -1);  // no such owner
}

const DialogTemplate kPlain = {"Plain", WS_POPUP | WS_CAPTION, 0, 0, 50, 50, "System", 8, nullptr,
                               0};

TEST_F(DialogsTest, WithoutVisibleInItsTemplateOnlyAModalDialogIsShown) {
    ASSERT_TRUE(RegisterDialogTemplate(kInstance, "PLAIN", &kPlain));
    const HWND modeless = CreateDialog(kInstance, "PLAIN", 0, &dialogProcedure);
    EXPECT_FALSE(IsWindowVisible(modeless));
    DestroyWindow(modeless);

    bool shown = false;
    dialogHandler = [&](HWND d, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG) PostMessage(d, WM_USER, 0, 0);
        if (message == WM_USER) {
            shown = IsWindowVisible(d);
            EndDialog(d, 1);
        }
        return FALSE;
    };
    EXPECT_EQ(DialogBox(kInstance, "PLAIN", 0, &dialogProcedure), 1);
    EXPECT_TRUE(shown);
}

TEST_F(DialogsTest, TemplatesAreLaidOutInDialogUnitsOfTwoPixels) {
    const HWND owner = makeWindow();  // at 100, 50
    const HWND dialog = CreateDialog(kInstance, "test_dialog", owner, &dialogProcedure);
    ASSERT_NE(dialog, 0);
    const auto info = windowInfo(dialog);
    EXPECT_EQ(info->className, "#32770");
    EXPECT_EQ(info->text, "Test dialog");
    EXPECT_EQ(info->parent, owner);
    EXPECT_TRUE(info->visible);
    EXPECT_EQ(dialogTemplateName(dialog), "TEST_DIALOG");
    const RECT r = info->rect;
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
              (std::vector<int>{120, 90, 320, 250}));
    const RECT ok = windowInfo(GetDlgItem(dialog, IDOK))->rect;
    EXPECT_EQ((std::vector<int>{ok.left, ok.top, ok.right, ok.bottom}),
              (std::vector<int>{128, 130, 188, 154}));
    std::vector<int16_t> ids;
    for (const HWND control : childWindows(dialog)) ids.push_back(GetDlgCtrlID(control));
    EXPECT_EQ(ids, (std::vector<int16_t>{kText, IDOK, kOther, kList}));
}

TEST_F(DialogsTest, InitDialogDecidesTheFocusAndMayEndTheDialogBeforeItIsShown) {
    dialogHandler = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
        if (message != WM_INITDIALOG) return FALSE;
        EXPECT_EQ(wParam, GetDlgItem(dialog, IDOK));
        SetFocus(GetDlgItem(dialog, kOther));
        return FALSE;
    };
    const HWND dialog = CreateDialog(kInstance, kDialog, 0, &dialogProcedure);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kOther));
    DestroyWindow(dialog);

    dialogLog.clear();
    dialogHandler = [](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG) EndDialog(dialog, 7);
        return FALSE;
    };
    EXPECT_EQ(DialogBox(kInstance, kDialog, 0, &dialogProcedure), 7);
    for (const Received& r : dialogLog) EXPECT_NE(r.message, WM_SHOWWINDOW);
}

TEST_F(DialogsTest, ControlTextsAndNumbers) {
    const HWND dialog = CreateDialog(kInstance, kDialog, 0, &dialogProcedure);
    SetDlgItemText(dialog, kText, "Hello");
    char buffer[16];
    EXPECT_EQ(GetDlgItemText(dialog, kText, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "Hello");
    EXPECT_EQ(GetDlgItemText(dialog, 999, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");

    SetDlgItemInt(dialog, kText, 65535, FALSE);
    EXPECT_EQ(windowInfo(GetDlgItem(dialog, kText))->text, "65535");
    SetDlgItemInt(dialog, kText, static_cast<UINT>(-32768), TRUE);
    EXPECT_EQ(windowInfo(GetDlgItem(dialog, kText))->text, "-32768");

    struct Case {
        const char* text;
        BOOL isSigned;
        BOOL translated;
        UINT value;
    };
    for (const Case c :
         {Case{"1234", FALSE, TRUE, 1234}, Case{"  65535", FALSE, TRUE, 65535},
          Case{"65536", FALSE, FALSE, 0}, Case{"-5", FALSE, FALSE, 0},
          Case{"-5", TRUE, TRUE, static_cast<UINT>(-5)}, Case{"32768", TRUE, FALSE, 0},
          Case{"12a", FALSE, FALSE, 0}, Case{"", FALSE, FALSE, 0}}) {
        SCOPED_TRACE(c.text);
        SetDlgItemText(dialog, kText, c.text);
        BOOL translated = 2;
        EXPECT_EQ(GetDlgItemInt(dialog, kText, &translated, c.isSigned), c.value);
        EXPECT_EQ(translated, c.translated);
    }
    DestroyWindow(dialog);
}

}  // namespace
}  // namespace brisk::test
