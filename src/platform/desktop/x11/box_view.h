// A message box on the X display: a window of its own with the text, the icon and the
// buttons of its type, answered by a click on a button or by the keys a box takes (Enter
// for the button with the focus, Tab and the arrows to move it, Escape and the window
// manager's close where the box has a Cancel or only an OK, a button's mnemonic letter).
#pragma once

#include <brisklane/platform_control.hpp>
#include <optional>
#include <vector>

#include "platform/desktop/x11/box_layout.h"
#include "platform/desktop/x11/text.h"
#include "platform/desktop/x11/x_window.h"

namespace brisk::platform::x11 {

class BoxView {
public:
    BoxView(Connection& connection, const MessageBoxRecord& box, xcb_window_t owner,
            const WindowIdentity& identity, int16_t screenWidth, int16_t screenHeight);

    const MessageBoxRecord* record() const { return record_; }
    XWindow& window() { return window_; }
    std::optional<int16_t> answer() const { return answer_; }

    void paint();
    void buttonPress(int x, int y);
    void buttonRelease(int x, int y);
    void key(xcb_keysym_t keysym);
    void closeRequested();

private:
    int buttonAt(int x, int y) const;

    const MessageBoxRecord* record_;
    std::vector<BoxButton> buttons_;
    Box text_;
    bool hasIcon_;
    XWindow window_;
    int focus_ = 0;     // the button Enter presses
    int pressed_ = -1;  // the button held down by the mouse
    std::optional<int16_t> answer_;
};

}  // namespace brisk::platform::x11
