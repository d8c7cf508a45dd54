// The X11 desktop's tables: which virtual key an X key is, and the buttons of each kind of
// message box with the answer closing it gives.
#include <gtest/gtest.h>

#include "platform/desktop/x11/box_layout.h"
#include "platform/desktop/x11/keys.h"

namespace brisk::platform::x11 {
namespace {

TEST(X11Keys, KeysTheDialogsAndTheLibraryReactToHaveTheirVirtualKeys) {
    const struct {
        xcb_keysym_t keysym;
        std::optional<WPARAM> virtualKey;
    } cases[] = {
        {0xff0d, VK_RETURN},
        {0xff8d, VK_RETURN},  // Return, keypad Enter
        {0xff1b, VK_ESCAPE},
        {0xff09, VK_TAB},
        {0xfe20, VK_TAB},  // Escape, Tab, Shift+Tab
        {0xffbe, VK_F1},
        {0xffc1, VK_F4},
        {0xffcb, VK_F14},
        {'a', 'A'},
        {'Z', 'Z'},
        {'7', '7'},
        {0xff52, VK_UP},
        {0xff54, VK_DOWN},
        {0xff50, VK_HOME},
        {0xff57, VK_END},
        {0xff55, VK_PRIOR},
        {0xff56, VK_NEXT},
        {0xff51, VK_LEFT},
        {0xff53, VK_RIGHT},  // Page Up, Page Down, the side arrows: the list scrolls
        {0x1008ff13, std::nullopt},  // a volume key: no virtual key
    };
    for (const auto& c : cases) {
        EXPECT_EQ(virtualKeyOf(c.keysym), c.virtualKey) << std::hex << c.keysym;
    }
}

TEST(X11Boxes, EachTypeHasItsButtonsAndOnlyBoxesWithCancelOrOnlyOkClose) {
    const struct {
        UINT style;
        std::vector<int16_t> answers;
        int16_t closeAnswer;
    } cases[] = {
        {MB_OK | MB_ICONEXCLAMATION, {IDOK}, IDOK},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, 0},
        {3, {IDYES, IDNO, IDCANCEL}, IDCANCEL},  // Yes/No/Cancel
    };
    for (const auto& c : cases) {
        std::vector<int16_t> answers;
        for (const BoxButton& button : boxButtons(c.style)) answers.push_back(button.answer);
        EXPECT_EQ(answers, c.answers) << c.style;
        EXPECT_EQ(boxCloseAnswer(c.style), c.closeAnswer) << c.style;
    }
}

TEST(X11Boxes, ButtonsSitCentredAlongTheBottom) {
    const ButtonPlace yes = boxButtonPlace(300, 120, 2, 0);
    const ButtonPlace no = boxButtonPlace(300, 120, 2, 1);
    EXPECT_EQ(yes.x, 300 - (no.x + no.width));
    EXPECT_EQ(no.x - (yes.x + yes.width), kBoxButtonGap);
    EXPECT_EQ(yes.y + yes.height, 120 - kBoxMargin);
    EXPECT_TRUE(yes.contains(yes.x, yes.y));
    EXPECT_FALSE(yes.contains(no.x, no.y));
}

}  // namespace
}  // namespace brisk::platform::x11
